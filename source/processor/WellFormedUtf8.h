#pragma once

#include <cstddef>
#include <cstdint>

// Whether the bytes are well-formed UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates, nothing above U+10FFFF. The framework's UTF-8 decoder trusts lead bytes,
// so text from outside (a state block, a host's string) that is not well-formed could make it
// step over the terminator and read past the buffer; only well-formed text may reach it.
bool isWellFormedUtf8 (const uint8_t* text, size_t length) noexcept;

// The same for a NUL-terminated string.
bool isWellFormedUtf8 (const char* text) noexcept;
