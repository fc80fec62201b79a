// CPU cost of processBlock per tracking mode, sample rate, block size and input (silence, a
// sustained harmonic tone, or changing two-note chords): nanoseconds per sample and the real-time
// factor (seconds of audio processed per second of CPU time on one core). MIDI output, MPE and the
// synthesiser are on, as by default; the counters show how many voices sounded on average and how
// many note-ons went out, so that the figures are known to include them.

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
constexpr double twoPi = 6.283185307179586;

enum class Input
{
    silence,
    tone,
    chords
};

const char* const inputNames[] = { "silence", "tone", "chords" };

// Adds a sawtooth-like tone of eight partials with a slow, slight vibrato (so the tracker bends
// it) to samples [start, end) of the signal.
void addHarmonicTone (std::vector<float>& signal, double sampleRate, double hz, double amplitude, size_t start, size_t end)
{
    for (auto i = start; i < end; ++i)
    {
        const auto t = static_cast<double> (i - start) / sampleRate;
        auto sum = 0.0;
        for (int k = 1; k <= 8; ++k)
            sum += std::sin (twoPi * hz * k * t * (1.0 + 0.001 * std::sin (2.0 * t))) / k;
        signal[i] += static_cast<float> (amplitude * sum);
    }
}

// Four seconds of input, with a little noise under it.
// - tone: one A3 throughout, so the tracker holds one note and one voice sounds;
// - chords: eight two-note chords of 0.45 s, each followed by 0.05 s of silence, so that notes
//   start and end every half second and two or more voices sound.
std::vector<float> makeInput (Input input, double sampleRate)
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
                addHarmonicTone (signal, sampleRate, 440.0 * std::pow (2.0, (note - 69) / 12.0), 0.15, c * step, c * step + held);
    }

    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-0.001f, 0.001f);
    for (auto& x : signal)
        x += noise (random);

    return signal;
}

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

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
