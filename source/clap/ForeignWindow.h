#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Moves the native window of a component that is on the desktop into a window of another program
// (an X11 window id) at (0, 0), and makes sure the X server has the move before the other program
// looks at its window.
void moveIntoForeignWindow (juce::Component& component, unsigned long foreignWindow);
