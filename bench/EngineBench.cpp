// CPU cost of processBlock per tracking mode, sample rate, block size and input (silence or a
// harmonic tone): nanoseconds per sample and the real-time factor (seconds of audio processed per
// second of CPU time on one core). MIDI output, MPE and the synthesiser are on, as by default.

#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
const char* const modeNames[] = { "Fast", "Normal", "Accurate" };

// Four seconds of a harmonic tone: a sawtooth-like A3 with a little noise, so that the tracker
// finds a note, bends it slightly and the synthesiser plays.
std::vector<float> harmonicTone (double sampleRate)
{
    std::vector<float> signal (static_cast<size_t> (4.0 * sampleRate));
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-0.001f, 0.001f);

    for (size_t i = 0; i < signal.size(); ++i)
    {
        const auto t = static_cast<double> (i) / sampleRate;
        auto sum = 0.0;
        for (int k = 1; k <= 8; ++k)
            sum += std::sin (2.0 * 3.141592653589793 * 220.0 * k * t * (1.0 + 0.001 * std::sin (2.0 * t))) / k;
        signal[i] = static_cast<float> (0.25 * sum) + noise (random);
    }

    return signal;
}

void processBlockBenchmark (benchmark::State& state, int mode, double sampleRate, int blockSize, bool tone)
{
    PluginProcessor processor;
    auto* trackMode = processor.apvts.getParameter ("TRACK_MODE");
    trackMode->setValueNotifyingHost (trackMode->convertTo0to1 (static_cast<float> (mode)));
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto signal = tone ? harmonicTone (sampleRate) : std::vector<float> (static_cast<size_t> (4.0 * sampleRate), 0.0f);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);
    size_t position = 0;

    const auto processNext = [&]
    {
        if (position + static_cast<size_t> (blockSize) > signal.size())
            position = 0;
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, signal.data() + position, blockSize);
        position += static_cast<size_t> (blockSize);
        midi.clear();
        processor.processBlock (buffer, midi);
    };

    // One second first, so that the notes sound and the rings are full (the steady state).
    for (int i = 0; i < static_cast<int> (sampleRate) / blockSize; ++i)
        processNext();

    for (auto _ : state)
    {
        processNext();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["time_per_sample"] = benchmark::Counter (static_cast<double> (blockSize),
                                                          benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter (static_cast<double> (blockSize) / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;

    for (int mode = 0; mode < 3; ++mode)
        for (const auto rate : { 44100.0, 96000.0 })
            for (const auto block : { 64, 512, 2048 })
                for (const auto tone : { false, true })
                {
                    const auto name = std::string ("processBlock/") + modeNames[mode] + "/" + std::to_string (static_cast<int> (rate)) + "/"
                                      + std::to_string (block) + "/" + (tone ? "tone" : "silence");
                    benchmark::RegisterBenchmark (name.c_str(), processBlockBenchmark, mode, rate, block, tone)->UseRealTime();
                }

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
