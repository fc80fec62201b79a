#include "EmbeddedPanel.h"

#include "ExpectedPlugin.h"

#include <stdexcept>

namespace
{
// The panel's design size, and where its Sensitivity knob's dial is at that size.
constexpr uint32_t panelWidth = 720, panelHeight = 470;
constexpr int dialX = 71, pressY = 360;
} // namespace

std::unique_ptr<EmbeddedPanel> EmbeddedPanel::open (const FakeHost& host, const ClapInstance& plugin)
{
    auto window = HostWindow::open (panelWidth, panelHeight);

    if (window == nullptr)
        return nullptr;

    const auto& gui = plugin.gui();

    if (! gui.create (plugin.get(), CLAP_WINDOW_API_X11, false))
        throw std::runtime_error ("the plug-in would not create its panel");

    std::unique_ptr<EmbeddedPanel> panel (new EmbeddedPanel (host, plugin, std::move (window)));
    const auto record = panel->window().clapWindow();

    if (! gui.set_scale (plugin.get(), 1.0) || ! gui.set_parent (plugin.get(), &record) || ! gui.show (plugin.get()))
        throw std::runtime_error ("the plug-in would not embed its panel");

    if (! plugin.fireTimersUntil (host, [&] {
            const auto children = panel->window().children();
            return children.size() == 1 && children[0].viewable;
        }))
        throw std::runtime_error ("the panel's window never showed");

    return panel;
}

EmbeddedPanel::EmbeddedPanel (const FakeHost& hostToUse, const ClapInstance& pluginToShow, std::unique_ptr<HostWindow> window)
    : host (hostToUse), plugin (pluginToShow), hostWindow (std::move (window))
{
}

EmbeddedPanel::~EmbeddedPanel()
{
    plugin.gui().destroy (plugin.get());
}

bool EmbeddedPanel::turnSensitivityKnob()
{
    const auto sensitivity = parameterIdOf ("SENSITIVITY");
    const auto value = [&] {
        auto result = -1.0;
        plugin.params().get_value (plugin.get(), sensitivity, &result);
        return result;
    };

    // Each pointer event is on its way to the plug-in when it is sent, and a round of its timers
    // takes in all that has arrived: once it has reacted to the last drag, it has seen them all.
    const auto sendAndWaitForFlushRequest = [&] (HostWindow::Pointer action, int y) {
        const auto requests = host.countCalls ("request_flush");
        hostWindow->sendPointer (action, dialX, y);
        return plugin.fireTimersUntil (host, [&] { return host.countCalls ("request_flush") > requests; });
    };

    const auto before = value();
    constexpr int releaseY = pressY - 75;

    if (! sendAndWaitForFlushRequest (HostWindow::Pointer::press, pressY))
        return false;

    for (const auto y : { pressY - 25, pressY - 50, releaseY })
        hostWindow->sendPointer (HostWindow::Pointer::dragTo, dialX, y);

    return plugin.fireTimersUntil (host, [&] { return value() > before; })
           && sendAndWaitForFlushRequest (HostWindow::Pointer::release, releaseY);
}
