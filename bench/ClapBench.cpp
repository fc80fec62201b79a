// What the CLAP plug-in adds to the processor's own cost: one CLAP process call against one
// processBlock of the same block, at 44.1 kHz in the Normal mode, with MIDI output, MPE and the
// synthesiser on. Each iteration times both on the same input, one after the other, on two
// instances that see the same signal, so that the machine's load drifts equally over both. The
// CLAP call comes through the plug-in's clap_entry, linked into this program, from the tests' CLAP
// host, with separate input and output buffers (the input copied by the wrapper) or in place. And
// what a host's announced maximum block length costs blocks far shorter than it.

#include "clap/ExpectedPlugin.h"
#include "clap/ProcessCall.h"
#include "processor/PluginProcessor.h"
#include "support/Signals.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>

namespace
{
constexpr double sampleRate = 44100.0;

enum class Input
{
    silence,
    tone
};

// Four seconds: silence, or an A3 of eight partials with a little noise under it.
std::vector<float> makeInput (Input input)
{
    std::vector<float> signal (static_cast<size_t> (4.0 * sampleRate), 0.0f);

    if (input == Input::tone)
    {
        TestSignals::addTone (signal, sampleRate, 220.0, 0.25f, 8);
        TestSignals::addNoise (signal, 0.001f, 7);
    }

    return signal;
}

void clapAgainstProcessBlock (benchmark::State& state, uint32_t blockSize, Input input, bool inPlace)
{
    const auto signal = makeInput (input);

    PluginProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, static_cast<int> (blockSize));
    processor.prepareToPlay (sampleRate, static_cast<int> (blockSize));
    juce::AudioBuffer<float> buffer (2, static_cast<int> (blockSize));
    juce::MidiBuffer midi;
    midi.ensureSize (8192);

    ClapModule module { clap_entry, "Soothgage.clap" };
    FakeHost host;
    ActivePlugin plugin (host, ClapInstance { module.create (host, soothgageId) }, sampleRate, blockSize);
    ProcessCall call (blockSize);
    FixedOutputEvents out;

    if (inPlace)
        call.processInPlace();

    call.record (blockSize).out_events = out.output();
    host.pretend (FakeHost::Role::audio);

    using Clock = std::chrono::steady_clock;
    size_t position = 0;
    long noteOns = 0;
    bool clapFirst = false;

    // One block through both; answers how long each took. Which goes first alternates, so that
    // neither always finds the caches as the other left them.
    const auto processNext = [&] {
        if (position + blockSize > signal.size())
            position = 0;

        const auto* block = signal.data() + position;
        position += blockSize;

        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, block, static_cast<int> (blockSize));

        std::copy_n (block, blockSize, call.input (0, 0));
        std::copy_n (block, blockSize, call.input (0, 1));
        midi.clear();
        out.clear();

        const auto timed = [] (auto&& work) {
            const auto start = Clock::now();
            work();
            return Clock::now() - start;
        };

        const auto runDirect = [&] { processor.processBlock (buffer, midi); };
        const auto runClap = [&] {
            if (call.process (plugin.get()) != CLAP_PROCESS_CONTINUE)
                state.SkipWithError ("the plug-in refused a block");
        };

        clapFirst = ! clapFirst;
        const auto clapTime = clapFirst ? timed (runClap) : Clock::duration {};
        const auto directTime = timed (runDirect);
        const auto result = std::pair { directTime, clapFirst ? clapTime : timed (runClap) };

        for (size_t index = 0; index < out.size(); ++index)
        {
            const auto& event = out[index];
            noteOns += event.type == CLAP_EVENT_MIDI && (reinterpret_cast<const clap_event_midi&> (event).data[0] & 0xF0) == 0x90 ? 1 : 0;
        }

        return result;
    };

    // One second first, so that the notes sound and the rings are full (the steady state).
    for (uint32_t i = 0; i < static_cast<uint32_t> (sampleRate) / blockSize; ++i)
        processNext();

    if (input == Input::tone && noteOns == 0)
        state.SkipWithError ("the input started no note");

    Clock::duration direct {}, throughClap {};

    for (auto _ : state)
    {
        const auto [directTime, clapTime] = processNext();
        direct += directTime;
        throughClap += clapTime;
        state.SetIterationTime (std::chrono::duration<double> (clapTime).count());
    }

    host.stopPretending();

    const auto samples = static_cast<double> (state.iterations()) * blockSize;
    const auto perSample = [samples] (Clock::duration time) { return std::chrono::duration<double, std::nano> (time).count() / samples; };
    state.counters["processBlock_ns"] = perSample (direct);
    state.counters["clap_ns"] = perSample (throughClap);
    state.counters["overhead_pct"] = 100.0 * (perSample (throughClap) / perSample (direct) - 1.0);
}

// 64-frame blocks of the tone through three instances activated for at most 64, 8192 and 16384
// frames, taking turns at going first: a block's cost must follow the block, not the maximum the
// host announced. The counters give each instance's cost and how much dearer the larger
// preparations are than the smallest.
void preparedMaximumAgainstBlock (benchmark::State& state)
{
    constexpr uint32_t blockSize = 64;
    constexpr std::array<uint32_t, 3> maxima { 64, 8192, 16384 };
    const auto signal = makeInput (Input::tone);

    ClapModule module { clap_entry, "Soothgage.clap" };
    FakeHost host;
    std::array<std::unique_ptr<ActivePlugin>, maxima.size()> plugins;
    std::array<std::unique_ptr<ProcessCall>, maxima.size()> calls;
    std::array<FixedOutputEvents, maxima.size()> outs;

    for (size_t i = 0; i < maxima.size(); ++i)
    {
        plugins[i] = std::make_unique<ActivePlugin> (host, ClapInstance { module.create (host, soothgageId) }, sampleRate, maxima[i]);
        calls[i] = std::make_unique<ProcessCall> (blockSize);
        calls[i]->record (blockSize).out_events = outs[i].output();
    }

    host.pretend (FakeHost::Role::audio);

    using Clock = std::chrono::steady_clock;
    size_t position = 0, first = 0;
    std::array<Clock::duration, maxima.size()> spent {};

    // One block through each instance, the first one in turn; answers the time of all three.
    const auto processNext = [&] {
        if (position + blockSize > signal.size())
            position = 0;

        const auto* block = signal.data() + position;
        position += blockSize;
        first = (first + 1) % maxima.size();
        Clock::duration total {};

        for (size_t k = 0; k < maxima.size(); ++k)
        {
            const auto i = (first + k) % maxima.size();
            auto& call = *calls[i];
            std::copy_n (block, blockSize, call.input (0, 0));
            std::copy_n (block, blockSize, call.input (0, 1));
            outs[i].clear();

            const auto start = Clock::now();
            if (call.process (plugins[i]->get()) != CLAP_PROCESS_CONTINUE)
                state.SkipWithError ("the plug-in refused a block");
            const auto time = Clock::now() - start;

            spent[i] += time;
            total += time;
        }

        return total;
    };

    // One second first, so that the notes sound and the rings are full (the steady state).
    for (uint32_t i = 0; i < static_cast<uint32_t> (sampleRate) / blockSize; ++i)
        processNext();

    spent = {};

    for (auto _ : state)
        state.SetIterationTime (std::chrono::duration<double> (processNext()).count());

    host.stopPretending();

    const auto samples = static_cast<double> (state.iterations()) * blockSize;
    std::array<double, maxima.size()> perSample {};

    for (size_t i = 0; i < maxima.size(); ++i)
    {
        perSample[i] = std::chrono::duration<double, std::nano> (spent[i]).count() / samples;
        state.counters["ns_prepared_" + std::to_string (maxima[i])] = perSample[i];
    }

    for (size_t i = 1; i < maxima.size(); ++i)
        state.counters["dearer_pct_" + std::to_string (maxima[i])] = 100.0 * (perSample[i] / perSample[0] - 1.0);
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;

    for (const auto block : { 64u, 512u })
        for (const auto input : { Input::silence, Input::tone })
            for (const auto inPlace : { false, true })
            {
                const auto name = std::string ("clap/Normal/44100/") + std::to_string (block) + "/" + (input == Input::tone ? "tone" : "silence")
                                  + (inPlace ? "/in-place" : "/separate");
                benchmark::RegisterBenchmark (name.c_str(), clapAgainstProcessBlock, block, input, inPlace)->UseManualTime();
            }

    benchmark::RegisterBenchmark ("clap/Normal/44100/64/tone/prepared-64-8192-16384", preparedMaximumAgainstBlock)->UseManualTime();

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
