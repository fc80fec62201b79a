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
    // and so is every partial sum. While no value is negative and the sum stays below 2^53 of
    // those units, every partial sum is a double and no addition rounds: then any order gives the
    // same sum. The test below keeps a margin of 2 for the rounding of the parallel sums themselves.
    struct Lanes
    {
        Doubles sum {};
        Floats smallest;
        Masks signs {};

        void add (const float* eight) noexcept
        {
            Floats x;
            std::memcpy (&x, eight, sizeof x);
            sum += __builtin_convertvector (x, Doubles);
            signs |= reinterpret_cast<Masks> (x);
            smallest = ((x > 0.0f) & (x < smallest)) ? x : smallest;
        }
    };

    Lanes a, b;
    for (int32_t j = 0; j < lanes; ++j)
        a.smallest[j] = b.smallest[j] = FLT_MAX;

    int32_t k = 0;
    for (; k + 2 * lanes <= count; k += 2 * lanes)
    {
        a.add (values + k);
        b.add (values + k + lanes);
    }

    auto sum = 0.0;
    auto smallest = FLT_MAX;
    auto negative = false;
    for (int32_t j = 0; j < lanes; ++j)
    {
        sum += a.sum[j] + b.sum[j];
        smallest = std::min ({ smallest, a.smallest[j], b.smallest[j] });
        negative = negative || (a.signs[j] | b.signs[j]) < 0;
    }

    for (; k < count; ++k)
    {
        const auto x = values[k];
        sum += static_cast<double> (x);
        smallest = x > 0.0f && x < smallest ? x : smallest;
        negative = negative || std::signbit (x);
    }

    if (! negative && sum < static_cast<double> (smallest) * 0x1p28)
        return sum;

    // A value is negative, some addition may round, or a value is not finite: one by one.
    auto ordered = 0.0;
    for (k = 0; k < count; ++k)
        ordered += static_cast<double> (values[k]);
    return ordered;
}

using FourFloats = float __attribute__ ((vector_size (16)));

// The lanes summed pairwise.
[[gnu::always_inline]] inline float sumOfLanes (const Floats& x) noexcept
{
    const FourFloats half = __builtin_shufflevector (x, x, 0, 1, 2, 3) + __builtin_shufflevector (x, x, 4, 5, 6, 7);
    const FourFloats quarter = half + __builtin_shufflevector (half, half, 2, 3, 0, 1);
    return quarter[0] + quarter[1];
}

[[gnu::always_inline]] inline float sumOfSquaresLoop (const float* values, const float* window, float* out, int32_t count, float start) noexcept
{
    // While a float sum s stays within one binade [lo, 2 lo), every addition rounds to the grid of
    // its unit u = lo / 2^23, on which s already lies: s + q rounds to s + (q rounded to that grid),
    // the same increment as lo + q gives, unless q lies exactly halfway between two grid points
    // (then the rounding to even depends on s). So a run of squares adds in parallel: each rounded
    // with lo, the increments summed exactly; it stands when none was halfway and the sum stayed
    // below 2 lo. Otherwise (and while s is zero, subnormal or huge) the run is added one by one.
    constexpr int32_t run = 4 * lanes;
    auto sum = start;
    auto exactSum = 0.0; // sum, while the runs go in parallel
    auto lo = 0.0f;      // the binade of sum while the runs go in parallel, 0 when it must be found
    int32_t k = 0;

    const auto oneByOne = [&] (int32_t end)
    {
        if (lo != 0.0f)
            sum = static_cast<float> (exactSum);

        for (; k < end; ++k)
        {
            out[k] = values[k] * window[k];
            sum += values[k] * values[k];
        }

        lo = 0.0f;
    };

    while (k + run <= count)
    {
        if (lo == 0.0f)
        {
            if (! (sum >= FLT_MIN && sum < 0x1p125f))
            {
                oneByOne (k + run);
                continue;
            }

            uint32_t bits;
            std::memcpy (&bits, &sum, sizeof bits);
            bits &= 0x7f800000u;
            std::memcpy (&lo, &bits, sizeof lo);
            exactSum = static_cast<double> (sum);
        }

        // A halfway square makes its increment infinite, which fails the test below. The increments
        // are multiples of u: summed in floats they are exact whenever the run stands.
        Floats grid, half, infinite, increments {};
        for (int32_t j = 0; j < lanes; ++j)
        {
            grid[j] = lo;
            half[j] = lo * 0x1p-24f;
            infinite[j] = INFINITY;
        }

        for (int32_t i = 0; i < run; i += lanes)
        {
            Floats x, w;
            std::memcpy (&x, values + k + i, sizeof x);
            std::memcpy (&w, window + k + i, sizeof w);
            const auto windowed = x * w;
            std::memcpy (out + k + i, &windowed, sizeof windowed);
            const auto square = x * x;
            const auto increment = (grid + square) - grid;
            const auto remainder = reinterpret_cast<Floats> (reinterpret_cast<Masks> (square - increment) & 0x7fffffff);
            increments += remainder == half ? infinite : increment;
        }

        const auto total = exactSum + static_cast<double> (sumOfLanes (increments));

        if (total < 2.0 * static_cast<double> (lo))
        {
            exactSum = total;
            k += run;
        }
        else
        {
            oneByOne (k + run);
        }
    }

    oneByOne (count);
    return sum;
}

[[gnu::always_inline]] inline float subtractFloorLoop (float* values, int32_t count, float floor, float start) noexcept
{
    // The results are never NaN nor -0, so equal ones are the same bits and their largest does not
    // depend on the order; std::max keeps the first of equal values and drops a NaN second.
    Floats floors, zeros {}, largest;
    for (int32_t j = 0; j < lanes; ++j)
    {
        floors[j] = floor;
        largest[j] = start;
    }

    int32_t k = 0;
    for (; k + lanes <= count; k += lanes)
    {
        Floats x;
        std::memcpy (&x, values + k, sizeof x);
        x -= floors;
        x = x > 0.0f ? x : zeros;
        std::memcpy (values + k, &x, sizeof x);
        largest = largest < x ? x : largest;
    }

    auto result = start;
    for (int32_t j = 0; j < lanes; ++j)
        result = std::max (result, largest[j]);

    for (; k < count; ++k)
    {
        const auto v = values[k] - floor;
        values[k] = v > 0.0f ? v : 0.0f;
        result = std::max (result, values[k]);
    }

    return result;
}

[[gnu::always_inline]] inline void multiplyLoop (const float* a, const float* b, float* out, int32_t count) noexcept
{
    int32_t k = 0;
    for (; k + lanes <= count; k += lanes)
    {
        Floats x, y;
        std::memcpy (&x, a + k, sizeof x);
        std::memcpy (&y, b + k, sizeof y);
        x *= y;
        std::memcpy (out + k, &x, sizeof x);
    }

    for (; k < count; ++k)
        out[k] = a[k] * b[k];
}

// One copy of each loop for an instruction set (given as the functions' attribute), and its table.
#define SOOTHGAGE_KERNELS(set, ...) \
    __VA_ARGS__ void magnitudes##set (const float* b, float s, float* o, int32_t n) noexcept { magnitudesLoop (b, s, o, n); } \
    __VA_ARGS__ double sum##set (const float* v, int32_t n) noexcept { return sumInOrderLoop (v, n); } \
    __VA_ARGS__ float squares##set (const float* v, const float* w, float* o, int32_t n, float s) noexcept { return sumOfSquaresLoop (v, w, o, n, s); } \
    __VA_ARGS__ float floor##set (float* v, int32_t n, float f, float s) noexcept { return subtractFloorLoop (v, n, f, s); } \
    __VA_ARGS__ void multiply##set (const float* a, const float* b, float* o, int32_t n) noexcept { multiplyLoop (a, b, o, n); } \
    constexpr Kernels set##Kernels { magnitudes##set, sum##set, squares##set, floor##set, multiply##set };

SOOTHGAGE_KERNELS (baseline, )
SOOTHGAGE_KERNELS (avx2, [[gnu::target ("avx2")]])
SOOTHGAGE_KERNELS (avx512, [[gnu::target ("avx512f,prefer-vector-width=512")]])
#undef SOOTHGAGE_KERNELS

InstructionSet widestSupported() noexcept
{
    for (const auto set : { InstructionSet::avx512, InstructionSet::avx2 })
        if (isSupported (set))
            return set;

    return InstructionSet::baseline;
}

// Chosen when the library loads, before anything can run on an audio thread.
const Kernels& widestKernels = kernelsFor (widestSupported());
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

const Kernels& kernelsFor (InstructionSet set) noexcept
{
    switch (set)
    {
        case InstructionSet::avx512: return avx512Kernels;
        case InstructionSet::avx2: return avx2Kernels;
        case InstructionSet::baseline: break;
    }

    return baselineKernels;
}

const Kernels& kernels() noexcept
{
    return widestKernels;
}
} // namespace DSP::Core::SpectrumKernels
