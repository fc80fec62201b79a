#pragma once

#include <juce_core/juce_core.h>

namespace Service::Trash
{
// Moves a file to the user's trash (recycle bin); true when it went, or when there was nothing to
// move. On Linux this is the framework's own move with two faults mended: a missing home trash is
// created as a desktop file manager creates it (the framework then fails on every fresh account),
// and the file keeps its name literally (the framework's would send a name beginning with "~"
// elsewhere).
bool moveToTrash (const juce::File& file);
} // namespace Service::Trash
