// Activation inside the test program, where a test can reach the processor and make memory run out:
// a refused activation leaves the plug-in as it was and playing on cleanly, and every block length a
// host may announce is accepted without memory for it.
//
// Built into two programs, which make memory run out in different places: ClapWrapperTests, whose
// operator new fails (also under the sanitizers), and AllocationTests, whose C allocation functions
// fail (the framework's audio and MIDI buffers take their memory there).

#include "ProcessCall.h"
#include "WrapperFixture.h"

#include "support/FailingAllocation.h"
#include "support/Signals.h"

#include <cstdint>
#include <fstream>
#include <unistd.h>

namespace
{
constexpr double rate = 44100.0;

// The stereo input the instances play: notes that bend all the time.
std::vector<std::vector<float>> chord()
{
    const auto signal = TestSignals::vibratoChord (rate, 44100);
    return { signal, signal };
}

long residentBytes()
{
    long pages = 0, resident = 0;
    std::ifstream ("/proc/self/statm") >> pages >> resident;
    return resident * sysconf (_SC_PAGESIZE);
}

const DSP::Core::SoothgageEngine& engineOf (const ActivePlugin& plugin)
{
    return dynamic_cast<PluginProcessor&> (wrapperOf (plugin.get()).getProcessor()).engine;
}
} // namespace

// Activated for 512 frames, then for 8192 with memory running out at each allocation in turn: each
// refused activation leaves the processor prepared as it was. Activated for 512 again, it plays
// exactly as an instance that never met a refusal.
TEST (ClapActivation, ARefusedActivationLeavesThePluginAsItWasAndItPlaysOnCleanly)
{
    ClapModule module { clap_entry, "Soothgage.clap" };
    FakeHost host;
    ActivePlugin subject (host, ClapInstance { module.create (host, soothgageId) }, rate, 512);
    const auto& engine = engineOf (subject);
    subject.deactivate();

    auto refusals = 0;

    for (long n = 1;; ++n)
    {
        const auto preparedFor = engine.monoBuffer.getNumSamples();
        auto activated = false, reached = false;

        {
            const FailingAllocation failing (n);
            activated = subject.activate (48000.0, 8192);
            reached = failing.failed();
        }

        // Every allocation went through: this was the last round.
        if (! reached)
        {
            ASSERT_TRUE (activated);
            subject.deactivate();
            break;
        }

        ASSERT_FALSE (activated) << "allocation " << n << " failed and the activation went on";
        ++refusals;
        ASSERT_EQ (engine.monoBuffer.getNumSamples(), preparedFor) << n;
        ASSERT_EQ (engine.synthBuffer.getNumSamples(), preparedFor) << n;
    }

    EXPECT_GT (refusals, 0);
    EXPECT_EQ (host.messages(),
               std::vector<std::string> (static_cast<size_t> (refusals),
                                         "Plugin's function clap_plugin.activate() threw an exception: std::bad_alloc"));

    // A block with inputs only (the wrapper works on them in its scratch channels), then the chord.
    const auto play = [] (ActivePlugin& plugin) {
        ProcessCall inputsOnly (512, { 2 }, {});
        inputsOnly.record (512);
        EXPECT_EQ (plugin.process (inputsOnly), CLAP_PROCESS_CONTINUE);
        return renderThrough (plugin, chord(), { 512 });
    };

    ASSERT_TRUE (subject.activate (rate, 512));
    const auto played = play (subject);

    ActivePlugin twin (host, ClapInstance { module.create (host, soothgageId) }, rate, 512);
    const auto expected = play (twin);

    EXPECT_FALSE (expected.midi.empty());
    EXPECT_TRUE (played.midi == expected.midi);
    EXPECT_TRUE (played.audio == expected.audio);
}

// CLAP lets a host announce up to 2^31 - 1 frames a block: the plug-in activates for that, prepares
// for no more than it ever needs at once, and plays blocks longer than that in pieces.
TEST (ClapActivation, TheLargestMaximumAHostMayAnnounceActivatesWithoutMemoryForIt)
{
    ClapModule module { clap_entry, "Soothgage.clap" };
    FakeHost host;

    // Against an activation for short blocks, so that what any first activation sets up is not counted.
    ActivePlugin plugin (host, ClapInstance { module.create (host, soothgageId) }, rate, 64);
    plugin.deactivate();
    const auto before = residentBytes();

    ASSERT_TRUE (plugin.activate (rate, INT32_MAX));
    EXPECT_EQ (engineOf (plugin).monoBuffer.getNumSamples(), DSP::Core::SoothgageEngine::maxPreparedBlock);

    const auto input = chord();
    constexpr uint32_t length = 16384;
    ProcessCall call (length);
    size_t events = 0;

    for (size_t start = 0; start + length <= input[0].size(); start += length)
    {
        for (size_t ch = 0; ch < 2; ++ch)
            std::copy_n (input[ch].begin() + static_cast<std::ptrdiff_t> (start), length, call.input (0, ch));

        call.out.clear();
        ASSERT_EQ (plugin.process (call, length), CLAP_PROCESS_CONTINUE);
        events += pushedMidi (call.out).size();
    }

    const auto grown = residentBytes() - before;
    EXPECT_GT (events, 0u);

    // A new tracker's transforms and buffers and the sanitizers' shadow memory of them, at most.
    EXPECT_LT (grown, 8L << 20) << "resident memory grew by " << grown << " bytes";
    EXPECT_TRUE (host.logged().empty());
}
