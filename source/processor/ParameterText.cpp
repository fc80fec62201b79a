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
    // Only a text that starts with a number (after spaces, with an optional sign) gives one: the
    // framework's reader also takes words such as "inf" and "nan", which would send a parameter to
    // the end of its range or make it NaN.
    auto start = text.getCharPointer().findEndOfWhitespace();

    if (*start == '+' || *start == '-')
        ++start;

    const auto digitAt = [] (juce::String::CharPointerType p) { return *p >= '0' && *p <= '9'; };

    if (! (digitAt (start) || (*start == '.' && digitAt (start + 1))) || hasOverlongExponent (text))
        return 0.0f;

    return static_cast<float> (text.getDoubleValue());
}

bool hasOverlongExponent (const juce::String& text)
{
    // The number as the framework reads it: a sign, digits with at most one decimal point, then
    // 'e' or 'E', a sign and the exponent's digits, of which leading zeros do not count.
    auto p = text.getCharPointer().findEndOfWhitespace();

    if (*p == '+' || *p == '-')
        ++p;

    for (auto point = false; p.isDigit() || (*p == '.' && ! point); ++p)
        point = point || *p == '.';

    if (*p != 'e' && *p != 'E')
        return false;

    ++p;

    if (*p == '+' || *p == '-')
        ++p;

    while (*p == '0')
        ++p;

    auto digits = 0;

    for (; p.isDigit(); ++p)
        ++digits;

    return digits > 9;
}

float parseLevel (const juce::String& text)
{
    if (text.equalsIgnoreCase ("Off"))
        return -48.0f;

    return parseValue (text);
}
} // namespace ParameterText
