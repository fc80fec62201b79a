// CPU cost of processBlock per tracking mode, sample rate, block size and input (silence, a
// sustained harmonic tone, or changing two-note chords): nanoseconds per sample and the real-time
// factor (seconds of audio processed per second of CPU time on one core), also for eight instances
// processing at once on eight threads (each instance's own cost). MIDI output, MPE and the
// synthesiser are on, as by default; the counters show how many voices sounded on average and how
// many note-ons went out, so that the figures are known to include them. HopBench.cpp adds the
// cost of one analysis hop against its FFT floor.

#include "BenchInput.h"
#include "HopBench.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace BenchInput;

// The processors of the instances benchmark: made and destroyed on the message thread, as hosts do
// (the processor's destructor takes the message manager's lock).
std::vector<std::unique_ptr<PluginProcessor>> instances;

void measureProcessBlock (benchmark::State& state, PluginProcessor& processor, int mode, double sampleRate, int blockSize, Input input)
{
    auto* trackMode = processor.apvts.getParameter ("TRACK_MODE");
    trackMode->setValueNotifyingHost (trackMode->convertTo0to1 (static_cast<float> (mode)));
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto signal = makeInput (input, sampleRate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);
    size_t position = 0;

    const auto& synth = processor.engine.synth;
    long noteOns = 0, voicesSounding = 0;

    const auto processNext = [&]
    {
        if (position + static_cast<size_t> (blockSize) > signal.size())
            position = 0;
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, signal.data() + position, blockSize);
        position += static_cast<size_t> (blockSize);
        midi.clear();
        processor.processBlock (buffer, midi);

        for (const auto metadata : midi)
            noteOns += (metadata.data[0] & 0xF0) == 0x90 && metadata.data[2] > 0 ? 1 : 0;
        for (int v = 0; v < synth.getNumVoices(); ++v)
            voicesSounding += synth.getVoice (v)->isVoiceActive() ? 1 : 0;
    };

    // One second first, so that the notes sound and the rings are full (the steady state).
    for (int i = 0; i < static_cast<int> (sampleRate) / blockSize; ++i)
        processNext();

    if (input != Input::silence && (noteOns == 0 || voicesSounding == 0))
        state.SkipWithError ("the input started no note");

    noteOns = voicesSounding = 0;
    long blocks = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        processNext();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        ++blocks;
    }
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    // Per instance: each thread's own processor over its own time, averaged over the threads.
    const auto average = benchmark::Counter::kAvgThreads;
    const auto perBlock = static_cast<double> (std::max (blocks, 1L));
    state.counters["voices"] = benchmark::Counter (static_cast<double> (voicesSounding) / perBlock, average);
    state.counters["note_ons_per_s"] = benchmark::Counter (static_cast<double> (noteOns) * sampleRate / blockSize / perBlock, average);
    state.counters["time_per_sample"] = benchmark::Counter (seconds * 1.0e9 / (perBlock * blockSize), average);
    state.counters["realtime_x"] = benchmark::Counter (perBlock * blockSize / sampleRate / seconds, average);
}

void processBlockBenchmark (benchmark::State& state, int mode, double sampleRate, int blockSize, Input input)
{
    PluginProcessor processor;
    measureProcessBlock (state, processor, mode, sampleRate, blockSize, input);
}

void instanceBenchmark (benchmark::State& state, int mode, double sampleRate, int blockSize, Input input)
{
    measureProcessBlock (state, *instances[static_cast<size_t> (state.thread_index())], mode, sampleRate, blockSize, input);
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;

    for (int mode = 0; mode < 3; ++mode)
        for (const auto rate : { 44100.0, 96000.0 })
            for (const auto block : { 64, 512, 2048 })
                for (const auto input : { Input::silence, Input::tone, Input::chords })
                {
                    const auto name = std::string ("processBlock/") + modeNames[mode] + "/" + std::to_string (static_cast<int> (rate)) + "/"
                                      + std::to_string (block) + "/" + inputNames[static_cast<int> (input)];
                    benchmark::RegisterBenchmark (name.c_str(), processBlockBenchmark, mode, rate, block, input)->UseRealTime();
                }

    // Eight instances processing at once, one a thread: the cost of each.
    for (int i = 0; i < 8; ++i)
        instances.push_back (std::make_unique<PluginProcessor>());
    benchmark::RegisterBenchmark ("instances/8/Normal/44100/512/chords", instanceBenchmark, 1, 44100.0, 512, Input::chords)
        ->Threads (8)
        ->UseRealTime();

    registerHopBenchmarks();

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    instances.clear();
    return 0;
}
