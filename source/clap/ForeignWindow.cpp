// The framework declares its X11 function table only for files that ask for the X11 headers; they
// stay in this file, away from the macros they define.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "clap/ForeignWindow.h"

void moveIntoForeignWindow (juce::Component& component, unsigned long foreignWindow)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto& x11 = *juce::X11Symbols::getInstance();
    const auto window = static_cast<::Window> (reinterpret_cast<juce::pointer_sized_uint> (component.getWindowHandle()));
    x11.xReparentWindow (display, window, static_cast<::Window> (foreignWindow), 0, 0);
    x11.xFlush (display);
}
