#pragma once

#include "clap/Utf8Copy.h"
#include "processor/WellFormedUtf8.h"

#include <juce_core/juce_core.h>

// A host's UTF-8 text as a framework string; empty when it is null or not UTF-8 (which the
// framework's decoder would read past).
inline juce::String hostText (const char* utf8)
{
    return isWellFormedUtf8 (utf8) ? juce::String::fromUTF8 (utf8) : juce::String();
}

// Copies the text into a text field or buffer of the host's of `capacity` bytes, cut between two
// characters where it does not fit, and terminated; nothing is written when `capacity` is 0.
inline void copyHostText (const juce::String& text, char* destination, size_t capacity) noexcept
{
    clapbase::copyUtf8 ({ text.toRawUTF8(), text.getNumBytesAsUTF8() }, destination, capacity);
}

template <size_t capacity>
void copyHostText (const juce::String& text, char (&field)[capacity]) noexcept
{
    copyHostText (text, field, capacity);
}
