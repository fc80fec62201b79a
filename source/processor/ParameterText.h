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

// The leading number of the text (trailing units ignored); 0 when the text starts with no number.
float parseValue (const juce::String& text);

// -48 for "Off" in any case, else as parseValue.
float parseLevel (const juce::String& text);
} // namespace ParameterText
