// The cost of one analysis hop against its floor, per tracking mode:
// - fftFloor: just the two forward transforms of a hop (N and 8192 points), with the FFT objects
//   the tracker itself uses, so with the same engine;
// - hop: a whole hop of the tracker on the changing chords (the ring writes of the hop's samples,
//   both windows, both transforms, the spectra, the note search and the note tracker).
// bench/report.py divides the second by the first.

#include "BenchInput.h"
#include "HopBench.h"
#include "dsp/PitchTracker.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace
{
using namespace BenchInput;
using DSP::Core::PitchTracker;

constexpr double floorRate = 44100.0;

void fftFloorBenchmark (benchmark::State& state, int mode)
{
    PitchTracker tracker;
    tracker.mode = mode;
    tracker.prepare (floorRate);

    const auto n = static_cast<size_t> (tracker.frameLength());
    const auto large = static_cast<size_t> (PitchTracker::kLargeSize);
    const auto signal = makeInput (Input::chords, floorRate);

    // Windowed frames of the chords as input; the transforms work in place, so every pass starts
    // from a fresh copy, and only the transforms are timed.
    std::vector<float> smallInput (n), largeInput (large);
    for (size_t k = 0; k < large; ++k)
    {
        largeInput[k] = signal[k] * tracker.largeWindow[k];
        if (k < n)
            smallInput[k] = signal[large - n + k] * tracker.smallWindows[static_cast<size_t> (mode)][k];
    }

    std::vector<float> smallWork (2 * n), largeWork (2 * large);
    const auto& smallFft = *tracker.smallFfts[static_cast<size_t> (mode)];
    const auto& largeFft = *tracker.largeFft;
    const juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        std::copy (smallInput.begin(), smallInput.end(), smallWork.begin());
        std::copy (largeInput.begin(), largeInput.end(), largeWork.begin());

        const auto start = std::chrono::steady_clock::now();
        smallFft.performRealOnlyForwardTransform (smallWork.data(), true);
        largeFft.performRealOnlyForwardTransform (largeWork.data(), true);
        const auto end = std::chrono::steady_clock::now();

        benchmark::DoNotOptimize (smallWork.data());
        benchmark::DoNotOptimize (largeWork.data());
        state.SetIterationTime (std::chrono::duration<double> (end - start).count());
    }
}

void hopBenchmark (benchmark::State& state, int mode, double sampleRate)
{
    PitchTracker tracker;
    tracker.mode = mode;
    tracker.prepare (sampleRate);

    const auto signal = makeInput (Input::chords, sampleRate);
    const auto hop = static_cast<size_t> (tracker.frameLength() / 4);
    const juce::ScopedNoDenormals noDenormals;
    size_t position = 0;
    long sounding = 0, frames = 0;

    // Every call takes one hop of samples, so it ends with exactly one analysis frame.
    const auto hopOnce = [&]
    {
        if (position + hop > signal.size())
            position = 0;
        tracker.trackBlock (signal.data() + position, static_cast<int32_t> (hop));
        position += hop;
    };

    // One second first, so that the notes sound (the steady state).
    for (auto i = 0; i < static_cast<int> (sampleRate / static_cast<double> (hop)); ++i)
        hopOnce();

    for (auto _ : state)
    {
        hopOnce();
        sounding += std::count_if (tracker.slots.begin(), tracker.slots.end(), [] (const auto& slot) { return slot.active; });
        ++frames;
    }

    state.counters["sounding_notes"] = static_cast<double> (sounding) / static_cast<double> (std::max (frames, 1L));
}
} // namespace

void registerHopBenchmarks()
{
    for (int mode = 0; mode < 3; ++mode)
    {
        const auto name = std::string ("fftFloor/") + modeNames[mode];
        benchmark::RegisterBenchmark (name.c_str(), fftFloorBenchmark, mode)->UseManualTime()->Unit (benchmark::kMicrosecond);

        for (const auto rate : { 44100.0, 96000.0 })
        {
            const auto hopName = std::string ("hop/") + modeNames[mode] + "/" + std::to_string (static_cast<int> (rate)) + "/chords";
            benchmark::RegisterBenchmark (hopName.c_str(), hopBenchmark, mode, rate)->UseRealTime()->Unit (benchmark::kMicrosecond);
        }
    }
}
