#pragma once

#include <cmath>
#include <cstdint>

namespace DSP::Core
{
// The nearest integer, ties to even (the default rounding mode, which processBlock leaves alone:
// it changes only the denormal flags). The value is first limited to ±limit, NaN going to
// -limit, so that the conversion to an integer is always defined.
inline int32_t nearestEven (float x, float limit) noexcept
{
    return static_cast<int32_t> (std::nearbyint (std::fmin (std::fmax (x, -limit), limit)));
}
} // namespace DSP::Core
