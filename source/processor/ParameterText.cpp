#include "ParameterText.h"

#include "dsp/SoothgageEngine.h"

#include <cmath>

namespace ParameterText
{
juce::String percentText (float value, int)
{
    // Truncation toward zero; a value outside any sensible range must not overflow the cast.
    const auto whole = std::isfinite (value) ? static_cast<int> (juce::jlimit (-1.0e9f, 1.0e9f, value)) : 0;
    return juce::String (whole) + " %";
}

juce::String decibelText (float value, int)
{
    return juce::String (value, 1) + " dB";
}

juce::String levelText (float value, int maximumLength)
{
    if (value <= DSP::Core::SoothgageEngine::dryOffDb)
        return "Off";

    return decibelText (value, maximumLength);
}

float parseValue (const juce::String& text)
{
    const auto value = text.getDoubleValue();

    // "nan" is not a number a user means to set: treat it like any other text without one, so a
    // parameter can never be parsed into a NaN.
    if (std::isnan (value))
        return 0.0f;

    return static_cast<float> (value);
}

float parseLevel (const juce::String& text)
{
    if (text.equalsIgnoreCase ("Off"))
        return -48.0f;

    return parseValue (text);
}
} // namespace ParameterText
