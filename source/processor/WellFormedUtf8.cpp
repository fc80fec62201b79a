/*
 * Checks UTF-8 one sequence at a time. Each lead byte fixes how many continuation bytes follow and
 * a narrower range for the first of them, which is how overlong forms, surrogates and code points
 * above U+10FFFF are ruled out. The C-string form refuses null and measures with strlen.
 */
#include "WellFormedUtf8.h"

#include <cstring>

bool isWellFormedUtf8 (const uint8_t* text, size_t length) noexcept
{
    size_t i = 0;

    while (i < length)
    {
        const auto lead = text[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        uint8_t low = 0x80, high = 0xbf; // the allowed range of the first continuation byte

        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            extra = 2;
            low = lead == 0xe0 ? 0xa0 : 0x80; // no overlong forms
            high = lead == 0xed ? 0x9f : 0xbf; // no surrogates
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extra = 3;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf; // nothing above U+10FFFF
        }
        else
            return false;

        // A length - i no greater than extra means the sequence runs off the end, so the later
        // loop never reads past the buffer. For example, lead 0xe0 at length - 2 has only one byte
        // after it, not two.
        if (length - i <= extra || text[i + 1] < low || text[i + 1] > high)
            return false;

        for (size_t k = 2; k <= extra; ++k)
            if ((text[i + k] & 0xc0) != 0x80)
                return false;

        i += extra + 1;
    }

    return true;
}

bool isWellFormedUtf8 (const char* text) noexcept
{
    return text != nullptr && isWellFormedUtf8 (reinterpret_cast<const uint8_t*> (text), std::strlen (text));
}
