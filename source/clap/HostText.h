#pragma once

#include "processor/WellFormedUtf8.h"

#include <juce_core/juce_core.h>

// A host's UTF-8 text as a framework string; empty when it is null or not UTF-8 (which the
// framework's decoder would read past).
inline juce::String hostText (const char* utf8)
{
    return isWellFormedUtf8 (utf8) ? juce::String::fromUTF8 (utf8) : juce::String();
}
