#pragma once

#include <cstdint>

namespace DSP::Core
{
// The loops of the tracker's frames and spectra, made fast without changing a bit of their results.
//
// Each gives exactly what the plain loop in its comment gives, on every processor: they use only
// operations that IEEE arithmetic rounds exactly (conversions, +, ×, √, comparisons), and add in
// another order only where they prove that no addition rounds. Each is compiled once for every
// instruction set below; the widest one the processor runs is chosen once, at start-up.
namespace SpectrumKernels
{
enum class InstructionSet
{
    baseline, // SSE2, which every x86-64 processor has
    avx2,
    avx512
};

struct Kernels
{
    // out[k] = std::abs (std::complex<float> (bins[2k], bins[2k + 1])) * scale for k < count: the
    // magnitudes of interleaved complex bins, bit for bit as the C library's hypotf gives them
    // (infinities and NaNs included).
    void (*scaledMagnitudes) (const float* bins, float scale, float* out, int32_t count) noexcept;

    // double sum = 0; for (k < count) sum += values[k]; — in double precision, in index order.
    // When no addition can round (no value is negative and they span a moderate range, as the
    // magnitudes of a noisy spectrum do), they are added in parallel, which gives the same sum.
    double (*sumInOrder) (const float* values, int32_t count) noexcept;

    // float sum = start; for (k < count) { out[k] = values[k] * window[k]; sum += values[k] * values[k]; }
    // return sum; — a window applied, and the squares of the values summed in single precision, in
    // index order. Runs of squares that provably round as they would one by one add in parallel.
    float (*windowedSumOfSquares) (const float* values, const float* window, float* out, int32_t count, float start) noexcept;

    // float m = start; for (k < count) { float v = values[k] - floor; values[k] = v > 0 ? v : 0;
    // m = std::max (m, values[k]); } return m;
    float (*subtractFloor) (float* values, int32_t count, float floor, float start) noexcept;

    // out[k] = a[k] * b[k] for k < count.
    void (*multiply) (const float* a, const float* b, float* out, int32_t count) noexcept;
};

// Whether this processor runs the instruction set.
bool isSupported (InstructionSet set) noexcept;

// The kernels for an instruction set this processor runs.
const Kernels& kernelsFor (InstructionSet set) noexcept;

// The kernels for the widest instruction set this processor runs.
const Kernels& kernels() noexcept;
} // namespace SpectrumKernels
} // namespace DSP::Core
