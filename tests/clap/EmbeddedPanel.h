#pragma once

#include "ClapModule.h"
#include "HostWindow.h"

#include <memory>

// The plug-in's panel as a host shows it: created for X11 at scale 1 and embedded in a window of
// the host's own, shown, and destroyed with this object. The host must offer the gui extension
// and the event loop (timers and descriptors), which runs the panel.
class EmbeddedPanel final
{
public:
    // Null when no X display can be reached. Throws std::runtime_error when the plug-in refuses a
    // step or its window never shows.
    static std::unique_ptr<EmbeddedPanel> open (const FakeHost& host, const ClapInstance& plugin);
    ~EmbeddedPanel();

    HostWindow& window() const noexcept { return *hostWindow; }

    // The user turns the Sensitivity knob up with the mouse: pressed, dragged 75 pixels up in
    // three steps, released, each sent as the X server sends it. Waits until the plug-in has taken
    // the press (it begins a gesture and asks the host to flush), the drag (the value moves) and
    // the release (it ends the gesture); false when it has not within ten seconds.
    bool turnSensitivityKnob();

private:
    EmbeddedPanel (const FakeHost& host, const ClapInstance& plugin, std::unique_ptr<HostWindow> window);

    const FakeHost& host;
    const ClapInstance& plugin;
    std::unique_ptr<HostWindow> hostWindow;

    EmbeddedPanel (const EmbeddedPanel&) = delete;
    EmbeddedPanel& operator= (const EmbeddedPanel&) = delete;
};
