// Every kernel against the plain loop it replaces, bit for bit, in every instruction set this
// processor runs, with and without flush-to-zero (the audio thread's mode), on values chosen to
// reach the kernels' shortcuts and their limits: ranges wide and narrow, zeros, subnormals,
// infinities, NaNs, sums that cross binades and squares exactly halfway between two sums.

#include "dsp/SpectrumKernels.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace DSP::Core::SpectrumKernels;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

uint32_t bitsOf (float x)
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

uint64_t bitsOf (double x)
{
    uint64_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

std::vector<uint32_t> bitsOf (const std::vector<float>& values)
{
    std::vector<uint32_t> bits;
    for (const auto x : values)
        bits.push_back (bitsOf (x));
    return bits;
}

// A float of random sign and mantissa with its exponent drawn from [lowest, highest].
float randomFloat (std::mt19937& random, int lowest, int highest, bool positive = false)
{
    std::uniform_real_distribution<float> mantissa (1.0f, 2.0f);
    std::uniform_int_distribution<int> exponent (lowest, highest);
    const auto x = std::ldexp (mantissa (random), exponent (random));
    return positive || random() % 2 == 0 ? x : -x;
}

// Lengths around the vector widths and the kernels' runs, and the tracker's spectrum lengths.
const std::vector<int32_t> lengths { 0, 1, 7, 8, 15, 16, 31, 32, 33, 63, 65, 513, 1025, 2049, 4097 };

struct Mode
{
    InstructionSet set;
    bool flushToZero;
};

class Kernel : public testing::TestWithParam<Mode>
{
protected:
    void SetUp() override
    {
        if (! isSupported (GetParam().set))
            GTEST_SKIP() << "this processor does not run the instruction set";
    }

    const Kernels& kernels() const { return kernelsFor (GetParam().set); }

    // Runs the check with the thread's flush-to-zero mode as the parameter says.
    void inMode (const std::function<void()>& check) const
    {
        if (GetParam().flushToZero)
        {
            const juce::ScopedNoDenormals noDenormals;
            check();
        }
        else
        {
            check();
        }
    }

    struct Case
    {
        const char* name;
        float start; // where a sum starts
        std::function<float (std::mt19937&, size_t)> value; // the value at an index
    };

    // Runs the check, in the parameter's mode, on every case's values at every length.
    void forEachCase (const std::vector<Case>& cases, const std::function<void (const Case&, const std::vector<float>&)>& check)
    {
        for (const auto& c : cases)
        {
            for (const auto count : lengths)
            {
                std::vector<float> values (static_cast<size_t> (count));
                for (size_t k = 0; k < values.size(); ++k)
                    values[k] = c.value (random, k);

                inMode ([&] { check (c, values); });
            }
        }
    }

    std::mt19937 random { 11 };
};

TEST_P (Kernel, MagnitudesAreTheCLibrarysHypotScaled)
{
    // Complex bins of every magnitude, from subnormal to squares that overflow a float, and the
    // unusual ones: zeros of both signs, infinities, NaNs, alone and with each other.
    const float special[] = { 0.0f, -0.0f, 1.0f, -3.0f, 1.0e-42f, 1.0e30f, 3.0e38f, inf, -inf, nan, -nan };
    std::vector<float> bins;
    for (const auto re : special)
        for (const auto im : special)
            bins.insert (bins.end(), { re, im });
    while (bins.size() < 2 * 4097)
        bins.push_back (randomFloat (random, -149, 127));
    for (size_t k = 0; k < 600; k += 2) // neighbours of similar size, as FFT bins mostly are
        bins[1000 + k + 1] = bins[1000 + k] * 0.75f;

    for (const auto scale : { 1.0f, 2.0f / 2048.0f, 1.0f / 4096.0f })
    {
        for (const auto count : lengths)
        {
            inMode ([&]
            {
                std::vector<float> expected (static_cast<size_t> (count)), actual (static_cast<size_t> (count), 9.0f);
                for (size_t k = 0; k < expected.size(); ++k)
                    expected[k] = std::abs (std::complex<float> (bins[2 * k], bins[2 * k + 1])) * scale;

                kernels().scaledMagnitudes (bins.data(), scale, actual.data(), count);
                ASSERT_EQ (bitsOf (actual), bitsOf (expected)) << "scale " << scale << ", count " << count;
            });
        }
    }
}

TEST_P (Kernel, SumInOrderIsTheSequentialDoubleSum)
{
    forEachCase ({
        // Magnitudes of a noisy spectrum: no addition rounds, the parallel path.
        { "narrow range", 0.0f, [] (std::mt19937& r, size_t) { return randomFloat (r, -8, -1, true); } },
        { "narrow range with zeros", 0.0f, [] (std::mt19937& r, size_t k) { return k % 5 == 0 ? 0.0f : randomFloat (r, -8, -1, true); } },
        // Right below and above the range where no addition can round.
        { "one tiny value under large ones", 0.0f, [] (std::mt19937& r, size_t k) { return k == 3 ? 0x1p-27f : randomFloat (r, -13, -12, true); } },
        { "one tinier value under large ones", 0.0f, [] (std::mt19937& r, size_t k) { return k == 3 ? 0x1p-40f : randomFloat (r, -13, -12, true); } },
        // The last value's lowest bits fall below the sum's: the additions round from there.
        { "a tiny last value", 0.0f, [] (std::mt19937& r, size_t k) { return k == 4096 || k == 64 ? randomFloat (r, -36, -36, true) : randomFloat (r, -13, -12, true); } },
        { "tiny values among large ones", 0.0f, [] (std::mt19937& r, size_t k) { return k % 61 == 1 ? randomFloat (r, -33, -31, true) : randomFloat (r, -3, -2, true); } },
        // The sum reaches 2^30 times the tiny values: just where their lowest bits begin to round.
        { "tiny values at the limit", 0.0f, [] (std::mt19937& r, size_t k) { return k % 1000 == 999 ? randomFloat (r, -21, -21, true) : randomFloat (r, -3, -3, true); } },
        // A clean tone's spectrum: a few peaks over a floor far below them; additions round.
        { "wide range", 0.0f, [] (std::mt19937& r, size_t k) { return k % 97 == 0 ? randomFloat (r, -2, 0, true) : randomFloat (r, -60, -30, true); } },
        { "mixed signs", 0.0f, [] (std::mt19937& r, size_t) { return randomFloat (r, -10, 10); } },
        { "cancelling signs", 0.0f, [] (std::mt19937& r, size_t k) { return k % 2 == 0 ? 1.0f : -randomFloat (r, -1, -1, true); } },
        { "subnormals", 0.0f, [] (std::mt19937& r, size_t k) { return k % 3 == 0 ? 1.0e-40f : randomFloat (r, -130, -120, true); } },
        { "all zero", 0.0f, [] (std::mt19937&, size_t k) { return k % 2 == 0 ? 0.0f : -0.0f; } },
        // Partial sums far larger than the total: the tiny values round away next to them.
        { "large values that cancel", 0.0f, [] (std::mt19937& r, size_t k) { return k == 1 ? 1.0e6f : k == 33 ? -1.0e6f : randomFloat (r, -31, -30, true); } },
        { "an infinity", 0.0f, [] (std::mt19937& r, size_t k) { return k == 20 ? inf : randomFloat (r, -8, -1, true); } },
        { "a NaN", 0.0f, [] (std::mt19937& r, size_t k) { return k == 20 ? nan : randomFloat (r, -8, -1, true); } },
    },
    [&] (const Case& c, const std::vector<float>& values)
    {
        auto expected = 0.0;
        for (const auto x : values)
            expected += static_cast<double> (x);

        const auto count = static_cast<int32_t> (values.size());
        ASSERT_EQ (bitsOf (kernels().sumInOrder (values.data(), count)), bitsOf (expected)) << c.name << ", count " << count;
    });
}

TEST_P (Kernel, WindowedSumOfSquaresIsTheSequentialFloatSum)
{
    forEachCase ({
        // Audio: sums that climb through many binades from zero.
        { "tone and noise", 0.0f, [] (std::mt19937& r, size_t k) { return 0.3f * std::sin (0.05f * static_cast<float> (k)) + 0.001f * randomFloat (r, -1, 0); } },
        { "rising from silence", 0.0f, [] (std::mt19937& r, size_t k) { return randomFloat (r, -1, 0) * 1.0e-6f * static_cast<float> (k * k); } },
        { "after a sum", 5.5f, [] (std::mt19937& r, size_t) { return randomFloat (r, -4, -1); } },
        // Squares exactly halfway between two sums (2^-24 next to 1.0): the rounding to even
        // depends on the sum, and must be the sequential one.
        { "halfway squares", 1.0f, [] (std::mt19937& r, size_t k) { return k % 3 == 0 ? 0x1p-12f : randomFloat (r, -13, -11); } },
        { "halfway squares only", 1.0f, [] (std::mt19937&, size_t) { return 0x1p-12f; } },
        { "halfway squares after odd sums", 1.0f, [] (std::mt19937&, size_t k) { return k % 3 == 0 ? 0x1.8p-12f : 0x1p-12f; } },
        { "subnormal start", 1.0e-40f, [] (std::mt19937& r, size_t) { return randomFloat (r, -70, -60); } },
        { "near the largest float", 0x1.fp126f, [] (std::mt19937& r, size_t) { return randomFloat (r, 60, 62); } },
        { "overflowing", 1.0f, [] (std::mt19937& r, size_t k) { return k == 40 ? 1.0e20f : randomFloat (r, -3, 0); } },
        { "a NaN", 1.0f, [] (std::mt19937& r, size_t k) { return k == 40 ? nan : randomFloat (r, -3, 0); } },
        { "NaN start", nan, [] (std::mt19937& r, size_t) { return randomFloat (r, -3, 0); } },
        { "subnormal squares", 0.0f, [] (std::mt19937& r, size_t) { return randomFloat (r, -75, -70); } },
    },
    [&] (const Case& c, const std::vector<float>& values)
    {
        std::vector<float> window (values.size());
        for (size_t k = 0; k < window.size(); ++k)
            window[k] = 0.5f * (1.0f - std::cos (static_cast<float> (k) * 0.01f));

        auto expected = c.start;
        std::vector<float> expectedOut (values.size()), out (values.size(), 9.0f);
        for (size_t k = 0; k < values.size(); ++k)
        {
            expectedOut[k] = values[k] * window[k];
            expected += values[k] * values[k];
        }

        const auto count = static_cast<int32_t> (values.size());
        ASSERT_EQ (bitsOf (kernels().windowedSumOfSquares (values.data(), window.data(), out.data(), count, c.start)), bitsOf (expected))
            << c.name << ", count " << count;
        ASSERT_EQ (bitsOf (out), bitsOf (expectedOut)) << c.name << ", count " << count;
    });
}

TEST_P (Kernel, ElementwiseKernelsMatchTheirLoops)
{
    std::vector<float> a (4097), b (4097);
    for (size_t k = 0; k < a.size(); ++k)
    {
        a[k] = randomFloat (random, -140, 60);
        b[k] = randomFloat (random, -20, 20);
    }
    a[100] = nan;
    a[200] = inf;
    a[300] = -0.0f;
    b[400] = nan;

    for (const auto count : lengths)
    {
        const auto n = static_cast<size_t> (count);

        inMode ([&]
        {
            std::vector<float> expected (n), actual (n);
            for (size_t k = 0; k < n; ++k)
                expected[k] = a[k] * b[k];
            kernels().multiply (a.data(), b.data(), actual.data(), count);
            ASSERT_EQ (bitsOf (actual), bitsOf (expected)) << "multiply, count " << count;

            // The floor, and the largest result from a start that may be -0, the largest or NaN.
            for (const auto floor : { 0.0f, 1.0e-3f, -2.0f, 1.0e30f, nan })
            {
                for (const auto start : { 0.0f, -0.0f, inf, nan })
                {
                    auto largest = start;
                    for (size_t k = 0; k < n; ++k)
                    {
                        const auto v = a[k] - floor;
                        expected[k] = v > 0.0f ? v : 0.0f;
                        largest = std::max (largest, expected[k]);
                    }

                    actual.assign (a.begin(), a.begin() + static_cast<std::ptrdiff_t> (n));
                    const auto result = kernels().subtractFloor (actual.data(), count, floor, start);
                    ASSERT_EQ (bitsOf (actual), bitsOf (expected)) << "floor " << floor << ", count " << count;
                    ASSERT_EQ (bitsOf (result), bitsOf (largest)) << "floor " << floor << ", start " << start << ", count " << count;
                }
            }
        });
    }
}

std::string modeName (const testing::TestParamInfo<Mode>& mode)
{
    const char* const sets[] = { "Baseline", "Avx2", "Avx512" };
    return std::string (sets[static_cast<int> (mode.param.set)]) + (mode.param.flushToZero ? "FlushingToZero" : "");
}

INSTANTIATE_TEST_SUITE_P (SpectrumKernels,
                          Kernel,
                          testing::Values (Mode { InstructionSet::baseline, false },
                                           Mode { InstructionSet::baseline, true },
                                           Mode { InstructionSet::avx2, false },
                                           Mode { InstructionSet::avx2, true },
                                           Mode { InstructionSet::avx512, false },
                                           Mode { InstructionSet::avx512, true }),
                          modeName);
} // namespace
