#pragma once

// Generated test signals: tones, glides and seeded noise, in single precision like the input a
// host hands the plug-in.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace TestSignals
{
constexpr double twoPi = 6.283185307179586;

inline double noteHz (double note)
{
    return 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
}

// Adds a tone of `harmonics` partials (partial k at amplitude / k) to `out` from sample `start`
// for `length` samples.
inline void addTone (std::vector<float>& out, double sampleRate, double hz, float amplitude, int harmonics = 1,
                     size_t start = 0, size_t length = SIZE_MAX)
{
    const auto end = length == SIZE_MAX ? out.size() : std::min (out.size(), start + length);

    for (size_t i = start; i < end; ++i)
    {
        const auto t = static_cast<double> (i - start) / sampleRate;
        auto sum = 0.0;

        for (int k = 1; k <= harmonics && k * hz < sampleRate / 2; ++k)
            sum += std::sin (twoPi * k * hz * t) / k;

        out[i] += static_cast<float> (amplitude * sum);
    }
}

inline std::vector<float> tone (double sampleRate, size_t numSamples, double hz, float amplitude, int harmonics = 1)
{
    std::vector<float> out (numSamples, 0.0f);
    addTone (out, sampleRate, hz, amplitude, harmonics);
    return out;
}

// A sine whose pitch moves linearly in semitones from `fromNote` to `toNote` between the samples
// `glideStart` and `glideEnd`, steady before and after.
inline std::vector<float> glide (double sampleRate, size_t numSamples, double fromNote, double toNote, size_t glideStart,
                                 size_t glideEnd, float amplitude)
{
    std::vector<float> out (numSamples);
    auto phase = 0.0;

    for (size_t i = 0; i < numSamples; ++i)
    {
        const auto progress = i <= glideStart ? 0.0
                              : i >= glideEnd ? 1.0
                                              : static_cast<double> (i - glideStart) / static_cast<double> (glideEnd - glideStart);
        out[i] = static_cast<float> (amplitude * std::sin (phase));
        phase += twoPi * noteHz (fromNote + (toNote - fromNote) * progress) / sampleRate;
    }

    return out;
}

// Adds a tone of `harmonics` partials whose pitch swings `depth` semitones either side of `note`,
// `rate` times a second, starting at `phase` (radians) of the swing.
inline void addVibrato (std::vector<float>& out, double sampleRate, double note, double depth, double rate, double phase,
                        float amplitude, int harmonics = 1)
{
    auto cycle = 0.0;

    for (size_t i = 0; i < out.size(); ++i)
    {
        auto sum = 0.0;

        for (int k = 1; k <= harmonics && k * noteHz (note + depth) < sampleRate / 2; ++k)
            sum += std::sin (k * cycle) / k;

        out[i] += static_cast<float> (amplitude * sum);
        const auto swing = depth * std::sin (twoPi * rate * static_cast<double> (i) / sampleRate + phase);
        cycle += twoPi * noteHz (note + swing) / sampleRate;
    }
}

// A chord whose four notes (E3, A3, D4, G4) swing a third of a semitone at different speeds: in the
// Fast mode with MPE every note bends at nearly every hop.
inline std::vector<float> vibratoChord (double sampleRate, size_t numSamples)
{
    std::vector<float> out (numSamples, 0.0f);
    const double notes[] = { 52.0, 57.0, 62.0, 67.0 };

    for (int i = 0; i < 4; ++i)
        addVibrato (out, sampleRate, notes[i], 0.35, 4.5 + i, static_cast<double> (i), 0.12f, 3);

    return out;
}

inline void addNoise (std::vector<float>& out, float amplitude, uint32_t seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-amplitude, amplitude);

    for (auto& x : out)
        x += uniform (random);
}
} // namespace TestSignals
