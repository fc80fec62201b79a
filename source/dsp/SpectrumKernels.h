#pragma once

#include <cstdint>

namespace DSP::Core
{
// The loops of the tracker's spectrum step, made fast without changing a bit of their results.
//
// Each gives exactly what the plain loop in its comment gives, on every processor: they use only
// operations that IEEE arithmetic rounds exactly (conversions, +, ×, √, comparisons), and add in
// a different order only where no addition can round. Where the processor has AVX2 or AVX-512
// they run on it, chosen once at start-up.
namespace SpectrumKernels
{
enum class InstructionSet
{
    baseline, // SSE2, which every x86-64 processor has
    avx2,
    avx512
};

// Whether this processor runs the instruction set, and the widest one it runs.
bool isSupported (InstructionSet set) noexcept;
InstructionSet widestSupported() noexcept;

// out[k] = std::abs (std::complex<float> (bins[2k], bins[2k + 1])) * scale for k < count: the
// magnitudes of interleaved complex bins, bit for bit as the C library's hypotf gives them
// (including infinities and NaNs).
void scaledMagnitudes (const float* bins, float scale, float* out, int32_t count) noexcept;
void scaledMagnitudes (InstructionSet set, const float* bins, float scale, float* out, int32_t count) noexcept;

// double sum = 0; for (k < count) sum += values[k]; — the values added in index order in double
// precision. When none of those additions can round (the values span a moderate range, as the
// magnitudes of a noisy spectrum do), they are added in parallel, which gives the same sum.
double sumInOrder (const float* values, int32_t count) noexcept;

// float m = start; for (k < count) m = std::max (m, values[k]);
float largest (const float* values, int32_t count, float start) noexcept;
} // namespace SpectrumKernels
} // namespace DSP::Core
