#pragma once

// The inputs of the benchmarks: silence, a sustained harmonic tone, or changing two-note chords.

#include "support/Signals.h"

#include <cmath>
#include <vector>

namespace BenchInput
{
inline const char* const modeNames[] = { "Fast", "Normal", "Accurate" };

enum class Input
{
    silence,
    tone,
    chords
};

inline const char* const inputNames[] = { "silence", "tone", "chords" };

// Adds a sawtooth-like tone of eight partials with a slow, slight vibrato (so the tracker bends
// it) to samples [start, end) of the signal.
inline void addHarmonicTone (std::vector<float>& signal, double sampleRate, double hz, double amplitude, size_t start, size_t end)
{
    for (auto i = start; i < end; ++i)
    {
        const auto t = static_cast<double> (i - start) / sampleRate;
        auto sum = 0.0;
        for (int k = 1; k <= 8; ++k)
            sum += std::sin (TestSignals::twoPi * hz * k * t * (1.0 + 0.001 * std::sin (2.0 * t))) / k;
        signal[i] += static_cast<float> (amplitude * sum);
    }
}

// Four seconds of input, with a little noise under it.
// - tone: one A3 throughout, so the tracker holds one note and one voice sounds;
// - chords: eight two-note chords of 0.45 s, each followed by 0.05 s of silence, so that notes
//   start and end every half second and two or more voices sound.
inline std::vector<float> makeInput (Input input, double sampleRate)
{
    std::vector<float> signal (static_cast<size_t> (4.0 * sampleRate), 0.0f);

    if (input == Input::silence)
        return signal;

    if (input == Input::tone)
    {
        addHarmonicTone (signal, sampleRate, 220.0, 0.25, 0, signal.size());
    }
    else
    {
        static constexpr int chords[8][2] = { { 45, 57 }, { 48, 55 }, { 50, 62 }, { 52, 59 }, { 53, 60 }, { 55, 64 }, { 57, 64 }, { 47, 59 } };
        const auto step = static_cast<size_t> (0.5 * sampleRate), held = static_cast<size_t> (0.45 * sampleRate);

        for (size_t c = 0; c < 8; ++c)
            for (const auto note : chords[c])
                addHarmonicTone (signal, sampleRate, TestSignals::noteHz (note), 0.15, c * step, c * step + held);
    }

    TestSignals::addNoise (signal, 0.001f, 7);
    return signal;
}
} // namespace BenchInput
