#pragma once

#include <juce_core/juce_core.h>

// Value texts and text parsers of the float parameters. They are stateless and may be called from
// any thread (the framework, the editor's text boxes and the host wrappers all use them).
namespace ParameterText
{
// The value truncated toward zero, then " %".
juce::String percentText (float value, int maximumLength);

// The value with one decimal place, then " dB".
juce::String decibelText (float value, int maximumLength);

// "Off" at or below -47.9 dB, else as decibelText.
juce::String levelText (float value, int maximumLength);

// The leading number of the text (trailing units ignored); 0 when the text starts with no number
// or with one whose exponent is overlong.
float parseValue (const juce::String& text);

// -48 for "Off" in any case, else as parseValue.
float parseLevel (const juce::String& text);

// Whether the number the text begins with has an exponent of more than nine digits. The
// framework's reader of numbers (String::getDoubleValue, also behind var) sums the exponent in an
// int, which such an exponent overflows: such a text must not reach it.
bool hasOverlongExponent (const juce::String& text);
} // namespace ParameterText
