#include "clap/Utf8Copy.h"

#include <algorithm>
#include <cstring>

namespace clapbase
{
namespace
{
bool isContinuationByte (char byte) noexcept
{
    return (static_cast<unsigned char> (byte) & 0xC0) == 0x80;
}
} // namespace

size_t copyUtf8 (std::string_view text, char* destination, size_t capacity) noexcept
{
    if (capacity == 0 || destination == nullptr)
        return 0;

    auto length = std::min (text.size(), capacity - 1);

    // A cut that would fall inside a character moves back to that character's first byte.
    if (length < text.size())
        while (length > 0 && isContinuationByte (text[length]))
            --length;

    std::memcpy (destination, text.data(), length);
    destination[length] = '\0';
    return length;
}
} // namespace clapbase
