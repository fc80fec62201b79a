#pragma once

namespace DSP::Core
{
// A one-pole glide toward a linear gain, stepped once per sample so that gain changes never click.
struct GainSmoother
{
    // Sets the time constant; the current and target gains are kept.
    void prepare (double newSampleRate, double newTimeMs) noexcept;

    // Advances one sample and returns the gain for it.
    float next() noexcept
    {
        current = current + (target - current) * coeff;
        return current;
    }

    double sampleRate = 44100.0;
    double timeMs = 0.0;
    float coeff = 1.0f;
    float current = 0.0f;
    float target = 0.0f;
};
} // namespace DSP::Core
