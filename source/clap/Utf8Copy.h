#pragma once

#include <cstddef>
#include <string_view>

namespace clapbase
{
// Copies UTF-8 text into a field or buffer of the host's of `capacity` bytes: as much of the text
// as fits before a terminating NUL, cut between two characters, never inside one, so the host
// always reads a terminated string of whole characters. Writes nothing when `capacity` is 0.
// Returns the number of text bytes written, the NUL not counted.
size_t copyUtf8 (std::string_view text, char* destination, size_t capacity) noexcept;
} // namespace clapbase
