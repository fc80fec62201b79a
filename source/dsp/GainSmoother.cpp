#include "GainSmoother.h"

#include <cmath>

namespace DSP::Core
{
void GainSmoother::prepare (double newSampleRate, double newTimeMs) noexcept
{
    sampleRate = newSampleRate;
    timeMs = newTimeMs;
    coeff = static_cast<float> (1.0 - std::exp (-1.0 / (timeMs * 0.001 * sampleRate)));
}
} // namespace DSP::Core
