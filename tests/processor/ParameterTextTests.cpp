/*
 * Table-driven tests of the ParameterText formatters and parsers. Each TextCase pairs a formatter
 * with a value and the exact text it must write, and each ParseCase pairs a parser with a text and
 * the float it must return. The rows pin the edges rather than typical values: where the level
 * text turns into "Off", how percentages lose their fraction, what happens to negative, NaN and
 * huge inputs, and which texts count as no number at all.
 */
#include "processor/ParameterText.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// One row of the formatting table: a formatter taking a value and a maximum length, the value, and
// the exact text expected.
struct TextCase
{
    // A plain function pointer, so levelText, decibelText and percentText can share one suite.
    juce::String (*format) (float, int);
    float value;
    const char* expected;
};

class ValueToText : public testing::TestWithParam<TextCase>
{
};

// Every row is formatted with a maximum length of 100, so no case here exercises shortening the
// text.
TEST_P (ValueToText, WritesTheTabledText)
{
    const auto& c = GetParam();
    EXPECT_EQ (c.format (c.value, 100), juce::String (c.expected));
}

using namespace ParameterText;

// -47.9 still reads "Off" while -47.8 is written in dB. Percentages drop the fraction (49.6 gives
// "49 %"). Negative values and NaN give "0 %", and 1.0e30 comes out as "1000000000 %".
INSTANTIATE_TEST_SUITE_P (
    Texts,
    ValueToText,
    testing::Values (TextCase { levelText, -48.0f, "Off" },
                     TextCase { levelText, -47.95f, "Off" },
                     TextCase { levelText, -47.9f, "Off" },
                     TextCase { levelText, -47.8f, "-47.8 dB" },
                     TextCase { levelText, 6.0f, "6.0 dB" },
                     TextCase { decibelText, 12.0f, "12.0 dB" },
                     TextCase { decibelText, -24.0f, "-24.0 dB" },
                     TextCase { decibelText, 0.0f, "0.0 dB" },
                     TextCase { decibelText, -6.04f, "-6.0 dB" },
                     TextCase { percentText, 49.6f, "49 %" },
                     TextCase { percentText, 0.0f, "0 %" },
                     TextCase { percentText, 100.0f, "100 %" },
                     TextCase { percentText, -0.5f, "0 %" },
                     TextCase { percentText, std::numeric_limits<float>::quiet_NaN(), "0 %" },
                     TextCase { percentText, 1.0e30f, "1000000000 %" }));

// One row of the parsing table: a parser, the text it reads and the float it must return.
struct ParseCase
{
    float (*parse) (const juce::String&);
    const char* text;
    float expected;
};

class TextToValue : public testing::TestWithParam<ParseCase>
{
};

// EXPECT_EQ compares the floats exactly, so each expected value must be what the parser returns
// bit for bit. The streamed text names the failing row.
TEST_P (TextToValue, ReadsTheLeadingNumber)
{
    const auto& c = GetParam();
    EXPECT_EQ (c.parse (c.text), c.expected) << c.text;
}

// parseLevel takes "off" in any case as -48, but only as the whole word: "Offset" gives 0.
// parseValue skips leading spaces, takes a sign and a bare leading dot, and ignores trailing
// units. A text that does not begin with a number ("dB 3", "-", ". 5") gives 0.
INSTANTIATE_TEST_SUITE_P (Parsers,
                          TextToValue,
                          testing::Values (ParseCase { parseLevel, "off", -48.0f },
                                           ParseCase { parseLevel, "OFF", -48.0f },
                                           ParseCase { parseLevel, "Off", -48.0f },
                                           ParseCase { parseLevel, "-12 dB", -12.0f },
                                           ParseCase { parseLevel, "Offset", 0.0f },
                                           ParseCase { parseValue, "80 %", 80.0f },
                                           ParseCase { parseValue, "-100 dB", -100.0f },
                                           ParseCase { parseValue, "  3.25dB", 3.25f },
                                           ParseCase { parseValue, "dB 3", 0.0f },
                                           ParseCase { parseValue, "", 0.0f },
                                           ParseCase { parseValue, "+4.5 dB", 4.5f },
                                           ParseCase { parseValue, " -.5", -0.5f },
                                           ParseCase { parseValue, "-", 0.0f },
                                           ParseCase { parseValue, ". 5", 0.0f },
                                           // Words are no numbers, not even the ones for infinity.
                                           ParseCase { parseValue, "nan", 0.0f },
                                           ParseCase { parseValue, "inf", 0.0f },
                                           ParseCase { parseValue, "Inf dB", 0.0f },
                                           ParseCase { parseValue, "infinite %", 0.0f },
                                           ParseCase { parseValue, "INF", 0.0f },
                                           ParseCase { parseValue, "-inf", 0.0f },
                                           ParseCase { parseLevel, "inf", 0.0f },
                                           // An exponent that would overflow the framework's reader.
                                           ParseCase { parseValue, "5e99999999999", 0.0f },
                                           ParseCase { parseValue, "5e-00000000000000000001", 5.0e-1f },
                                           ParseCase { parseValue, "5e999999999", std::numeric_limits<float>::infinity() }));
} // namespace
