/*
 * Checks clapbase::copyUtf8 against a table of text, field capacity and expected copy, then checks
 * a zero-byte field on its own. Each table case checks three things: the returned length matches
 * the expected copy, the field holds that copy terminated, and the byte just past the capacity is
 * unchanged.
 */
#include "clap/Utf8Copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// The capacity counts the terminator. "Sensitivity" (11 bytes) fits whole in 12 but loses its last
// letter in 11.
struct CopyCase
{
    const char* text;
    size_t capacity;
    const char* copied;
};

// "é" takes 2 bytes, "€" 3 and "𝄞" 4: a cut that would fall inside one moves back before it.
const CopyCase copyCases[] = {
    { "Sensitivity", 64, "Sensitivity" },
    { "Sensitivity", 12, "Sensitivity" },
    { "Sensitivity", 11, "Sensitivit" },
    { "Sensitivity", 2, "S" },
    { "Sensitivity", 1, "" },
    { "", 8, "" },
    { "d\xc3\xa9j\xc3\xa0", 7, "d\xc3\xa9j\xc3\xa0" },
    { "d\xc3\xa9j\xc3\xa0", 6, "d\xc3\xa9j" },
    { "d\xc3\xa9j\xc3\xa0", 3, "d" },
    { "d\xc3\xa9j\xc3\xa0", 4, "d\xc3\xa9" },
    { "5\xe2\x82\xac", 4, "5" },
    { "5\xe2\x82\xac", 3, "5" },
    { "5\xe2\x82\xac", 5, "5\xe2\x82\xac" },
    { "\xf0\x9d\x84\x9e!", 4, "" },
    { "\xf0\x9d\x84\x9e!", 5, "\xf0\x9d\x84\x9e" },
};
} // namespace

TEST (Utf8Copy, FillsTheFieldWithWholeCharactersAndAlwaysTerminates)
{
    for (const auto& c : copyCases)
    {
        SCOPED_TRACE (std::string (c.text) + " into " + std::to_string (c.capacity));
        // Pre-filled with '#' so that any write at or beyond `capacity` shows at field[capacity].
        // Every capacity in the table is below 80.
        char field[80];
        std::memset (field, '#', sizeof (field));

        EXPECT_EQ (clapbase::copyUtf8 (c.text, field, c.capacity), std::strlen (c.copied));
        EXPECT_STREQ (field, c.copied);
        EXPECT_EQ (field[c.capacity], '#') << "written past the field";
    }
}

// With no room even for a terminator, the single byte must keep its '#'.
TEST (Utf8Copy, WritesNothingIntoAFieldOfNoBytes)
{
    char field = '#';
    EXPECT_EQ (clapbase::copyUtf8 ("text", &field, 0), 0u);
    EXPECT_EQ (field, '#');
}
