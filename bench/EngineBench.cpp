// CPU cost of processBlock per tracking mode, sample rate, block size and input (silence, a
// sustained harmonic tone, or changing two-note chords): nanoseconds per sample and the real-time
// factor (seconds of audio processed per second of CPU time on one core). MIDI output, MPE and the
// synthesiser are on, as by default; the counters show how many voices sounded on average and how
// many note-ons went out, so that the figures are known to include them.

#include "BenchInput.h"
#include "HopBench.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <string>
#include <vector>

namespace
{
using namespace BenchInput;

void processBlockBenchmark (benchmark::State& state, int mode, double sampleRate, int blockSize, Input input)
{
    PluginProcessor processor;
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
    for (auto _ : state)
    {
        processNext();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["voices"] = benchmark::Counter (static_cast<double> (voicesSounding), benchmark::Counter::kAvgIterations);
    state.counters["note_ons_per_s"] = benchmark::Counter (static_cast<double> (noteOns) * sampleRate / blockSize, benchmark::Counter::kAvgIterations);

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
                for (const auto input : { Input::silence, Input::tone, Input::chords })
                {
                    const auto name = std::string ("processBlock/") + modeNames[mode] + "/" + std::to_string (static_cast<int> (rate)) + "/"
                                      + std::to_string (block) + "/" + inputNames[static_cast<int> (input)];
                    benchmark::RegisterBenchmark (name.c_str(), processBlockBenchmark, mode, rate, block, input)->UseRealTime();
                }

    registerHopBenchmarks();

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
