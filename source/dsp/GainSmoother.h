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

    // Whether a step leaves the gain where it is: then every later step does too, until the target
    // or the time changes, and a block can apply the current gain to all its samples.
    bool isSettled() const noexcept
    {
        return current + (target - current) * coeff == current;
    }

    double sampleRate = 44100.0;
    double timeMs = 0.0;
    float coeff = 1.0f;
    float current = 0.0f;
    float target = 0.0f;
};
} // namespace DSP::Core
