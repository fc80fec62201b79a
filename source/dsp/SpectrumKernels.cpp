// Built with -fno-math-errno (see CMakeLists.txt), so that the compiler may vectorise the square
// roots: it only stops sqrt from setting errno, which nothing here reads; every value stays the same.

#include "SpectrumKernels.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstring>

namespace DSP::Core::SpectrumKernels
{
namespace
{
// The loops, written once. Each instruction set's copy below inlines them, so that the compiler
// vectorises them with that set's registers.

[[gnu::always_inline]] inline void magnitudesLoop (const float* bins, float scale, float* out, int32_t count) noexcept
{
    // hypotf of two finite floats is the single-precision rounding of the double-precision square
    // root of x² + y², both squares exact in double: the same operations, many bins at once.
    int32_t unusual = 0;
    for (int32_t k = 0; k < count; ++k)
    {
        const auto re = static_cast<double> (bins[2 * k]);
        const auto im = static_cast<double> (bins[2 * k + 1]);
        const auto magnitude = static_cast<float> (std::sqrt (re * re + im * im));
        out[k] = magnitude * scale;
        unusual += magnitude <= FLT_MAX ? 0 : 1;
    }

    // An infinity or NaN among the inputs: hypotf has rules of its own for those bins.
    if (unusual > 0)
        for (int32_t k = 0; k < count; ++k)
            if (! std::isfinite (bins[2 * k]) || ! std::isfinite (bins[2 * k + 1]))
                out[k] = std::abs (std::complex<float> (bins[2 * k], bins[2 * k + 1])) * scale;
}

// Eight lanes of floats and of doubles, and lane masks; the compiler maps them onto the instruction
// set of the function they are inlined into.
using Floats = float __attribute__ ((vector_size (32)));
using Doubles = double __attribute__ ((vector_size (64)));
using Masks = int32_t __attribute__ ((vector_size (32)));
constexpr int32_t lanes = 8;

[[gnu::always_inline]] inline double sumInOrderLoop (const float* values, int32_t count) noexcept
{
    // Each value is a whole multiple of the unit in the last place of the smallest nonzero one,
    // and so is every partial sum. While the sum of the magnitudes stays below 2^53 of those units,
    // every partial sum is a double and no addition rounds: then any order gives the same sum. The
    // test below keeps a margin of 2 for the rounding of the parallel sums themselves.
    Doubles sums[2] {}, sizes[2] {};
    Floats smallest;
    for (int32_t j = 0; j < lanes; ++j)
        smallest[j] = FLT_MAX;

    int32_t k = 0;
    for (; k + lanes <= count; k += lanes)
    {
        Floats x;
        std::memcpy (&x, values + k, sizeof x);
        const auto size = reinterpret_cast<Floats> (reinterpret_cast<Masks> (x) & 0x7fffffff);
        auto& sum = sums[(k / lanes) & 1];
        auto& sizeSum = sizes[(k / lanes) & 1];
        sum += __builtin_convertvector (x, Doubles);
        sizeSum += __builtin_convertvector (size, Doubles);
        smallest = ((size > 0.0f) & (size < smallest)) ? size : smallest;
    }

    auto sum = 0.0, size = 0.0;
    auto smallestSize = FLT_MAX;
    for (int32_t j = 0; j < lanes; ++j)
    {
        sum += sums[0][j] + sums[1][j];
        size += sizes[0][j] + sizes[1][j];
        smallestSize = std::min (smallestSize, smallest[j]);
    }

    for (; k < count; ++k)
    {
        const auto x = std::abs (values[k]);
        sum += static_cast<double> (values[k]);
        size += static_cast<double> (x);
        smallestSize = x > 0.0f && x < smallestSize ? x : smallestSize;
    }

    if (size < static_cast<double> (smallestSize) * 0x1p28)
        return sum;

    // Some addition may round (or a value is not finite): add them one by one.
    auto ordered = 0.0;
    for (k = 0; k < count; ++k)
        ordered += static_cast<double> (values[k]);
    return ordered;
}

[[gnu::always_inline]] inline float largestLoop (const float* values, int32_t count, float start) noexcept
{
    // std::max keeps the first when they compare equal or one is NaN; so does each lane here, and
    // the largest of several values does not depend on their order.
    Floats largest;
    for (int32_t j = 0; j < lanes; ++j)
        largest[j] = start;

    int32_t k = 0;
    for (; k + lanes <= count; k += lanes)
    {
        Floats x;
        std::memcpy (&x, values + k, sizeof x);
        largest = largest < x ? x : largest;
    }

    auto result = start;
    for (int32_t j = 0; j < lanes; ++j)
        result = std::max (result, largest[j]);
    for (; k < count; ++k)
        result = std::max (result, values[k]);
    return result;
}

struct Kernels
{
    void (*magnitudes) (const float*, float, float*, int32_t) noexcept;
    double (*sumInOrder) (const float*, int32_t) noexcept;
    float (*largest) (const float*, int32_t, float) noexcept;
};

void magnitudesBaseline (const float* b, float s, float* o, int32_t n) noexcept { magnitudesLoop (b, s, o, n); }
double sumBaseline (const float* v, int32_t n) noexcept { return sumInOrderLoop (v, n); }
float largestBaseline (const float* v, int32_t n, float s) noexcept { return largestLoop (v, n, s); }

[[gnu::target ("avx2")]] void magnitudesAvx2 (const float* b, float s, float* o, int32_t n) noexcept { magnitudesLoop (b, s, o, n); }
[[gnu::target ("avx2")]] double sumAvx2 (const float* v, int32_t n) noexcept { return sumInOrderLoop (v, n); }
[[gnu::target ("avx2")]] float largestAvx2 (const float* v, int32_t n, float s) noexcept { return largestLoop (v, n, s); }

[[gnu::target ("avx512f")]] void magnitudesAvx512 (const float* b, float s, float* o, int32_t n) noexcept { magnitudesLoop (b, s, o, n); }
[[gnu::target ("avx512f")]] double sumAvx512 (const float* v, int32_t n) noexcept { return sumInOrderLoop (v, n); }
[[gnu::target ("avx512f")]] float largestAvx512 (const float* v, int32_t n, float s) noexcept { return largestLoop (v, n, s); }

const Kernels& kernelsFor (InstructionSet set) noexcept
{
    static constexpr Kernels baseline { magnitudesBaseline, sumBaseline, largestBaseline };
    static constexpr Kernels avx2 { magnitudesAvx2, sumAvx2, largestAvx2 };
    static constexpr Kernels avx512 { magnitudesAvx512, sumAvx512, largestAvx512 };

    switch (set)
    {
        case InstructionSet::avx512: return avx512;
        case InstructionSet::avx2: return avx2;
        case InstructionSet::baseline: break;
    }

    return baseline;
}

// Chosen once, before anything can run on an audio thread.
const Kernels& chosen = kernelsFor (widestSupported());
} // namespace

bool isSupported (InstructionSet set) noexcept
{
    __builtin_cpu_init();

    switch (set)
    {
        case InstructionSet::avx512: return __builtin_cpu_supports ("avx512f");
        case InstructionSet::avx2: return __builtin_cpu_supports ("avx2");
        case InstructionSet::baseline: break;
    }

    return true;
}

InstructionSet widestSupported() noexcept
{
    for (const auto set : { InstructionSet::avx512, InstructionSet::avx2 })
        if (isSupported (set))
            return set;

    return InstructionSet::baseline;
}

void scaledMagnitudes (const float* bins, float scale, float* out, int32_t count) noexcept
{
    chosen.magnitudes (bins, scale, out, count);
}

void scaledMagnitudes (InstructionSet set, const float* bins, float scale, float* out, int32_t count) noexcept
{
    kernelsFor (set).magnitudes (bins, scale, out, count);
}

double sumInOrder (const float* values, int32_t count) noexcept
{
    return chosen.sumInOrder (values, count);
}

float largest (const float* values, int32_t count, float start) noexcept
{
    return chosen.largest (values, count, start);
}
} // namespace DSP::Core::SpectrumKernels
