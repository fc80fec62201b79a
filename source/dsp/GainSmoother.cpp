#include "GainSmoother.h"

#include <cmath>

namespace DSP::Core
{
void GainSmoother::prepare (double newSampleRate, double newTimeMs) noexcept
{
    sampleRate = newSampleRate;
    timeMs = newTimeMs;

    // A usable rate and time give a coefficient between 0 and 1. A NaN or negative rate from a
    // host would make the gain NaN or let it grow without bound, and an infinite one would freeze
    // it: the gain then steps straight to its target, as it does at a rate of 0.
    const auto c = 1.0 - std::exp (-1.0 / (timeMs * 0.001 * sampleRate));
    coeff = c > 0.0 ? static_cast<float> (c) : 1.0f;
}
} // namespace DSP::Core
