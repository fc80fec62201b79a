// The cost of one analysis hop against its floor, per tracking mode and sample rate, on the
// changing chords. Each iteration times, one after the other so that both meet the same machine:
// - the hop: a whole hop of the tracker (the ring writes of the hop's samples, both windows, both
//   transforms, the spectra, the note search and the note tracker);
// - its FFT floor: just the two forward transforms of a hop (N and 8192 points), with the FFT
//   objects the tracker itself uses, so with the same engine, on copies of windowed frames.
// The reported time is the hop's; the counters give the floor and the ratio of the two.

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

void hopBenchmark (benchmark::State& state, int mode, double sampleRate)
{
    PitchTracker tracker;
    tracker.mode = mode;
    tracker.prepare (sampleRate);

    const auto signal = makeInput (Input::chords, sampleRate);
    const auto hop = static_cast<size_t> (tracker.frameLength() / 4);
    const juce::ScopedNoDenormals noDenormals;
    size_t position = 0;

    // Every call takes one hop of samples, so it ends with exactly one analysis frame.
    const auto hopOnce = [&]
    {
        if (position + hop > signal.size())
            position = 0;
        tracker.trackBlock (signal.data() + position, static_cast<int32_t> (hop));
        position += hop;
    };

    // The floor's input: windowed frames of the chords. The transforms work in place, so every
    // pass starts from a fresh copy (not timed).
    const auto n = static_cast<size_t> (tracker.frameLength());
    const auto large = static_cast<size_t> (PitchTracker::kLargeSize);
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

    // One second first, so that the notes sound (the steady state).
    for (auto i = 0; i < static_cast<int> (sampleRate / static_cast<double> (hop)); ++i)
        hopOnce();

    using Clock = std::chrono::steady_clock;
    auto hopSeconds = 0.0, floorSeconds = 0.0;
    long sounding = 0, frames = 0;

    for (auto _ : state)
    {
        const auto hopStart = Clock::now();
        hopOnce();
        const auto hopEnd = Clock::now();

        std::copy (smallInput.begin(), smallInput.end(), smallWork.begin());
        std::copy (largeInput.begin(), largeInput.end(), largeWork.begin());

        const auto floorStart = Clock::now();
        smallFft.performRealOnlyForwardTransform (smallWork.data(), true);
        largeFft.performRealOnlyForwardTransform (largeWork.data(), true);
        const auto floorEnd = Clock::now();

        benchmark::DoNotOptimize (smallWork.data());
        benchmark::DoNotOptimize (largeWork.data());

        const auto hopTime = std::chrono::duration<double> (hopEnd - hopStart).count();
        hopSeconds += hopTime;
        floorSeconds += std::chrono::duration<double> (floorEnd - floorStart).count();
        state.SetIterationTime (hopTime);

        sounding += std::count_if (tracker.slots.begin(), tracker.slots.end(), [] (const auto& slot) { return slot.active; });
        ++frames;
    }

    const auto iterations = static_cast<double> (std::max (frames, 1L));
    state.counters["floor_us"] = floorSeconds / iterations * 1.0e6;
    state.counters["hop_per_floor"] = hopSeconds / std::max (floorSeconds, 1.0e-12);
    state.counters["sounding_notes"] = static_cast<double> (sounding) / iterations;
}
} // namespace

void registerHopBenchmarks()
{
    for (int mode = 0; mode < 3; ++mode)
    {
        for (const auto rate : { 44100.0, 96000.0 })
        {
            const auto name = std::string ("hop/") + modeNames[mode] + "/" + std::to_string (static_cast<int> (rate)) + "/chords";
            benchmark::RegisterBenchmark (name.c_str(), hopBenchmark, mode, rate)->UseManualTime()->Unit (benchmark::kMicrosecond);
        }
    }
}
