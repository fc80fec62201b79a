// The built Soothgage.clap's editor window as a host drives it through clap.gui: the window
// systems it accepts, its size across scales, limits and aspect ratio, what it refuses, and the
// panel embedded in a real X11 window of the host's (under a virtual display in the test run).

#include "ClapModule.h"
#include "EmbeddedPanel.h"
#include "ExpectedPlugin.h"
#include "HostView.h"
#include "HostWindow.h"
#include "ProcessCall.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
using Calls = std::vector<std::string>;

struct Size
{
    uint32_t width, height;

    bool operator== (const Size& other) const { return width == other.width && height == other.height; }
};

std::ostream& operator<< (std::ostream& out, const Size& size)
{
    return out << size.width << " x " << size.height;
}

class ClapGuiTest : public ::testing::Test
{
protected:
    ClapGuiTest()
    {
        host.offerEventLoop();
        host.offer (CLAP_EXT_GUI, &host.gui);
    }

    void SetUp() override
    {
        ASSERT_TRUE (plugin);
        ASSERT_TRUE (plugin->init (plugin.get()));
    }

    const clap_plugin_gui& gui() const { return plugin.gui(); }

    void create() const { ASSERT_TRUE (gui().create (plugin.get(), CLAP_WINDOW_API_X11, false)); }

    Size size() const
    {
        Size result { 0, 0 };
        EXPECT_TRUE (gui().get_size (plugin.get(), &result.width, &result.height));
        return result;
    }

    Size adjusted (Size proposed) const
    {
        EXPECT_TRUE (gui().adjust_size (plugin.get(), &proposed.width, &proposed.height));
        return proposed;
    }

    ClapModule module { SOOTHGAGE_CLAP_BINARY };
    FakeHost host;
    ClapInstance plugin { module.create (host, soothgageId) };
};
} // namespace

TEST_F (ClapGuiTest, OffersOnlyAWindowEmbeddedInAnX11Window)
{
    EXPECT_NE (plugin.extension<void> (CLAP_EXT_GUI), nullptr);
    // The host's context menu is the one the editor may use; the plug-in offers none of its own.
    EXPECT_EQ (plugin.extension<void> (CLAP_EXT_CONTEXT_MENU), nullptr);

    struct Case
    {
        const char* api;
        bool floating, accepted;
    };

    const Case cases[] = {
        { CLAP_WINDOW_API_X11, false, true },     { CLAP_WINDOW_API_X11, true, false },
        { CLAP_WINDOW_API_WIN32, false, false },  { CLAP_WINDOW_API_COCOA, false, false },
        { CLAP_WINDOW_API_WAYLAND, false, false }, { "X11", false, false },
        { "", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.api) + (c.floating ? " floating" : " embedded"));
        EXPECT_EQ (gui().is_api_supported (plugin.get(), c.api, c.floating), c.accepted);
        EXPECT_EQ (gui().create (plugin.get(), c.api, c.floating), c.accepted);

        // A refused create leaves no gui behind: the next call finds none.
        EXPECT_EQ (gui().can_resize (plugin.get()), c.accepted);

        if (c.accepted)
            gui().destroy (plugin.get());

        host.clearLog();
    }
}

TEST_F (ClapGuiTest, SizeFollowsTheScaleAndKeepsTheEditorsLimitsAndAspectRatio)
{
    create();
    EXPECT_EQ (size(), (Size { 720, 470 }));
    EXPECT_TRUE (gui().can_resize (plugin.get()));
    clap_gui_resize_hints hints {};
    EXPECT_FALSE (gui().get_resize_hints (plugin.get(), &hints));

    struct Case
    {
        double scale;
        Size window;
        std::vector<std::pair<Size, Size>> adjustments; // proposed, adjusted
    };

    // A scale above 50 is a percentage. The limits (540..1440 x 353..940) grow with the scale and
    // the width always follows the height at 720:470.
    const Case cases[] = {
        { 1.0,
          { 720, 470 },
          { { { 1000, 800 }, { 1226, 800 } }, { { 2000, 2000 }, { 1440, 940 } }, { { 100, 100 }, { 541, 353 } } } },
        { 2.0,
          { 1440, 940 },
          { { { 1000, 800 }, { 1226, 800 } }, { { 3000, 3000 }, { 2880, 1880 } }, { { 1, 1 }, { 1082, 706 } } } },
        { 150.0, { 1080, 705 }, { { { 1080, 705 }, { 1080, 705 } } } },
        { 50.5, { 364, 238 }, { { { 1000, 1000 }, { 728, 475 } } } },
        // Scales that do not map whole units to whole pixels: the editor keeps its own size through
        // them, so each window size is the editor's 720 x 470 times the scale, rounded up.
        { 1.1, { 792, 517 }, {} },
        // No window side grows beyond 8192 pixels, which no screen has and the framework can paint.
        { 50.0, { 8192, 8192 }, { { { 1000, 10000 }, { 8192, 8192 } } } },
        { 1.0, { 720, 470 }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        host.clearCalls();
        ASSERT_TRUE (gui().set_scale (plugin.get(), c.scale));

        // The host is asked for the new size on every change of scale.
        EXPECT_EQ (host.calls(), (Calls { "request_resize " + std::to_string (c.window.width) + " "
                                          + std::to_string (c.window.height) }));
        EXPECT_EQ (size(), c.window);

        for (const auto& [proposed, expected] : c.adjustments)
            EXPECT_EQ (adjusted (proposed), expected) << proposed;
    }

    // A size that adjust_size gave is taken as it is; any other is reported and taken all the same.
    EXPECT_TRUE (gui().set_size (plugin.get(), 1226, 800));
    EXPECT_EQ (size(), (Size { 1226, 800 }));
    EXPECT_TRUE (host.logged().empty());

    EXPECT_TRUE (gui().set_size (plugin.get(), 1000, 800));
    EXPECT_EQ (size(), (Size { 1000, 800 }));
    EXPECT_TRUE (gui().set_size (plugin.get(), 40000, 40000));
    EXPECT_EQ (size(), (Size { 8192, 8192 }));

    const auto notAdjusted = [] (const char* sizes) {
        return hostMisbehaving (std::string ("clap_plugin_gui.set_size() was called with a size which was not "
                                             "adjusted by clap_plugin_gui.adjust_size(): ")
                                + sizes);
    };
    EXPECT_EQ (host.logged(), (Log { notAdjusted ("1000x800 vs 1226x800"), notAdjusted ("40000x40000 vs 1440x940") }));
}

TEST_F (ClapGuiTest, AScaleSetBeforeADestroyAppliesToTheNextEditor)
{
    create();
    ASSERT_TRUE (gui().set_scale (plugin.get(), 1.5));
    gui().destroy (plugin.get());

    create();
    EXPECT_EQ (size(), (Size { 1080, 705 }));
    EXPECT_FALSE (gui().show (plugin.get())) << "shown before it has a parent";
    EXPECT_TRUE (host.logged().empty());
}

TEST_F (ClapGuiTest, RefusesWindowsScalesAndSizesItCannotUse)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    using R = const clap_plugin*;
    using Gui = const clap_plugin_gui&;

    struct Case
    {
        const char* name;
        std::function<bool (Gui, R)> call;
        std::string message;
    };

    const Case cases[] = {
        { "no window", [] (Gui g, R r) { return g.set_parent (r, nullptr); },
          "clap_plugin_gui.set_parent called with a null window pointer" },
        { "window 0",
          [] (Gui g, R r) {
              const clap_window window { CLAP_WINDOW_API_X11, { nullptr } };
              return g.set_parent (r, &window);
          },
          "clap_plugin_gui.set_parent() was called with the window 0" },
        { "window of another api",
          [] (Gui g, R r) {
              clap_window window { CLAP_WINDOW_API_WIN32, { nullptr } };
              window.x11 = 12345;
              return g.set_parent (r, &window);
          },
          "clap_plugin_gui.set_parent() was called with a window of the api win32, but the gui was created for x11" },
        { "scale NaN", [] (Gui g, R r) { return g.set_scale (r, nan); },
          "clap_plugin_gui.set_scale() was called with an invalid scale: nan" },
        { "scale infinite", [] (Gui g, R r) { return g.set_scale (r, infinity); },
          "clap_plugin_gui.set_scale() was called with an invalid scale: inf" },
        { "scale minus infinite", [] (Gui g, R r) { return g.set_scale (r, -infinity); },
          "clap_plugin_gui.set_scale() was called with an invalid scale: -inf" },
        { "scale 0", [] (Gui g, R r) { return g.set_scale (r, 0.0); },
          "clap_plugin_gui.set_scale() was called with an invalid scale: 0" },
        { "scale negative", [] (Gui g, R r) { return g.set_scale (r, -2.0); },
          "clap_plugin_gui.set_scale() was called with an invalid scale: -2" },
        // Between the editor's units and the window's pixels the editor takes 0.01 to 100.
        { "scale too small", [] (Gui g, R r) { return g.set_scale (r, 0.001); },
          "clap_plugin_gui.set_scale() was called with a scale the editor cannot take: 0.001" },
        { "scale too large", [] (Gui g, R r) { return g.set_scale (r, 1.0e300); },
          "clap_plugin_gui.set_scale() was called with a scale the editor cannot take: 1e+300" },
        { "adjust no width",
          [] (Gui g, R r) {
              uint32_t width = 0, height = 470;
              return g.adjust_size (r, &width, &height) || width != 0 || height != 470;
          },
          "clap_plugin_gui.adjust_size() was called with an empty size: 0x470" },
        { "adjust no height",
          [] (Gui g, R r) {
              uint32_t width = 720, height = 0;
              return g.adjust_size (r, &width, &height) || width != 720 || height != 0;
          },
          "clap_plugin_gui.adjust_size() was called with an empty size: 720x0" },
        { "set no size", [] (Gui g, R r) { return g.set_size (r, 0, 0); },
          "clap_plugin_gui.set_size() was called with an empty size: 0x0" },
    };

    create();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        host.clearLog();
        host.clearCalls();
        EXPECT_FALSE (c.call (gui(), plugin.get()));
        EXPECT_EQ (host.logged(), Log { hostMisbehaving (c.message) });

        // Nothing changed: no new size, no request to the host, not attached.
        EXPECT_EQ (size(), (Size { 720, 470 }));
        EXPECT_TRUE (host.calls().empty());
        EXPECT_FALSE (gui().show (plugin.get()));
    }
}

TEST_F (ClapGuiTest, ThePanelFillsTheHostsWindowAtScaleOneAndTwo)
{
    const auto window = HostWindow::open (720, 470);

    if (window == nullptr)
        GTEST_SKIP() << "no X display to embed the editor in (tools/test.sh starts a virtual one)";

    // A host that resizes its window when asked, and tells the plug-in from inside the request.
    host.onRequestResize = [this, &window] (uint32_t width, uint32_t height) {
        window->resize (width, height);
        EXPECT_TRUE (gui().set_size (plugin.get(), width, height));
    };

    ASSERT_TRUE (gui().is_api_supported (plugin.get(), CLAP_WINDOW_API_X11, false));
    create();
    ASSERT_TRUE (gui().set_scale (plugin.get(), 1.0));
    ASSERT_EQ (size(), (Size { 720, 470 }));

    const auto record = window->clapWindow();
    ASSERT_TRUE (gui().set_parent (plugin.get(), &record));
    EXPECT_TRUE (gui().show (plugin.get()));

    for (const auto scale : { 1, 2 })
    {
        SCOPED_TRACE (scale);
        const auto expected = Size { 720u * scale, 470u * scale };

        if (scale == 2)
        {
            host.clearCalls();
            ASSERT_TRUE (gui().set_scale (plugin.get(), 2.0));
            EXPECT_EQ (host.calls(), (Calls { "request_resize 1440 940" }));
            EXPECT_EQ (size(), expected);
        }

        // The panel's window is the one child of the host's, exactly as large, shown.
        std::vector<HostWindow::Child> children;
        EXPECT_TRUE (plugin.fireTimersUntil (host, [&] {
            children = window->children();
            return children.size() == 1 && children[0].viewable
                   && (Size { children[0].width, children[0].height }) == expected;
        }));
        ASSERT_EQ (children.size(), 1u);
        EXPECT_EQ (children[0].x, 0);
        EXPECT_EQ (children[0].y, 0);
        EXPECT_EQ ((Size { children[0].width, children[0].height }), expected);

        // Painted all over, and settled: none of the host's background shows, and none of the
        // holder's red where the editor would leave it uncovered.
        Picture picture, previous;
        EXPECT_TRUE (plugin.fireTimersUntil (host, [&] {
            previous = std::move (picture);
            picture = window->capture();
            return picture.count (HostWindow::background) == 0 && picture.count (0xFF0000) == 0 && picture == previous;
        })) << picture.count (HostWindow::background) << " background and " << picture.count (0xFF0000)
            << " red pixels";

        picture.writePng (std::string (SOOTHGAGE_RENDERINGS_DIR) + "/clap-embedded-scale-" + std::to_string (scale)
                          + ".png");
    }

    // Hiding is left to the host: the window stays as it is until the gui goes.
    EXPECT_FALSE (gui().hide (plugin.get()));
    EXPECT_EQ (window->children().size(), 1u);

    gui().destroy (plugin.get());
    EXPECT_TRUE (plugin.fireTimersUntil (host, [&] { return window->children().empty(); }));
    EXPECT_TRUE (host.logged().empty());
}

// The user turns the Sensitivity knob on the embedded panel with the mouse, and the host loads a
// saved state before the knob's changes reach it: it flushes after the load, or its audio thread
// processes a block while the load reads a slow stream (the host handling that block's output on
// its main thread, after the rescan) and one more after it. A load outdates the queued values, and
// the host reads the loaded one in the rescan; a refused load lets the edit through whole. Either
// way the gestures arrive whole, and the host believes exactly what the plug-in holds.
TEST_F (ClapGuiTest, AKnobTurnedBeforeAStateLoadReachesTheHostOnlyWhereTheLoadLeavesIt)
{
    struct Case
    {
        const char* name;
        bool refused, processed;
    };

    const Case cases[] = {
        { "flushed after a load", false, false },
        { "processed while a load reads and after it", false, true },
        { "processed while a refused load reads and after it", true, true },
    };

    host.offer (CLAP_EXT_PARAMS, &host.params);
    const auto sensitivity = parameterIdOf ("SENSITIVITY");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ClapInstance instance { module.create (host, soothgageId) };
        ASSERT_TRUE (instance && instance->init (instance.get()));

        instance.flush ({ paramValueEvent (sensitivity, 0.8) });
        auto block = instance.saveState();
        instance.flush ({ paramValueEvent (sensitivity, 0.2) });

        if (c.refused)
            block.resize (8);

        if (c.processed)
        {
            ASSERT_TRUE (instance->activate (instance.get(), 48000.0, 1, 512));
        }

        const auto panel = EmbeddedPanel::open (host, instance);

        if (panel == nullptr)
            GTEST_SKIP() << "no X display to embed the editor in (tools/test.sh starts a virtual one)";

        HostView view (host, instance);
        host.clearCalls();
        ASSERT_TRUE (panel->turnSensitivityKnob()) << "the knob did not turn";
        const auto edited = parameterValue (instance, sensitivity);
        EXPECT_GT (edited, 0.3);
        EXPECT_LT (edited, 0.7);

        const auto load = loadFromSlowStream (host, instance, block, c.processed);
        EXPECT_EQ (load.loaded, ! c.refused);
        instance->on_main_thread (instance.get());
        EXPECT_EQ (load.pushedBeside.size(), 0u) << "a block processed while the load ran sent what was queued before it";
        view.receive (load.pushedBeside);

        const auto after = c.processed ? processOneBlockThenDeactivate (host, instance, 512) : instance.flush();
        view.receive (after);
        EXPECT_EQ (view.values, parameterValues (instance));
        EXPECT_EQ (parameterValue (instance, sensitivity), c.refused ? edited : static_cast<double> (0.8f));
        EXPECT_EQ (host.countCalls ("rescan 1"), c.refused ? 0 : 1);

        expectEditEvents (after, sensitivity, c.refused, edited);
        EXPECT_TRUE (host.logged().empty());
    }
}
