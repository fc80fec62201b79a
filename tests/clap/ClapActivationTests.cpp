// Activation inside the test program, where a test can reach the processor and make memory run out:
// a refused activation leaves the plug-in as it was and playing on cleanly, and every block length a
// host may announce is accepted without memory for it.

#include "ProcessCall.h"
#include "ReplacedOperatorNew.h"
#include "WrapperFixture.h"

#include "support/Signals.h"

#include <climits>
#include <fstream>
#include <unistd.h>

namespace
{
constexpr double rate = 44100.0;

// The stereo input both instances play: notes that bend all the time.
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

// Starts or stops processing as the host's audio thread does.
void setProcessing (FakeHost& host, const clap_plugin* plugin, bool processing)
{
    host.pretend (FakeHost::Role::audio);

    if (processing)
        EXPECT_TRUE (plugin->start_processing (plugin));
    else
        plugin->stop_processing (plugin);

    host.stopPretending();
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
    const auto* record = subject.get();
    const auto& engine = dynamic_cast<PluginProcessor&> (wrapperOf (record).getProcessor()).engine;

    setProcessing (host, record, false);
    record->deactivate (record);

    auto refusals = 0;

    for (long n = 1; n < 100000; ++n)
    {
        const auto preparedFor = engine.monoBuffer.getNumSamples();
        auto activated = false, reached = false;

        {
            const FailingAllocation failing (n);
            activated = record->activate (record, 48000.0, 1, 8192);
            reached = failing.failed();
        }

        if (activated)
        {
            // Every allocation went through (or the framework made do without one): done.
            record->deactivate (record);

            if (! reached)
                break;

            continue;
        }

        ++refusals;
        ASSERT_EQ (engine.monoBuffer.getNumSamples(), preparedFor) << n;
        ASSERT_EQ (engine.synthBuffer.getNumSamples(), preparedFor) << n;
    }

    EXPECT_GT (refusals, 0);
    EXPECT_EQ (host.messages(),
               std::vector<std::string> (static_cast<size_t> (refusals),
                                         "Plugin's function clap_plugin.activate() threw an exception: std::bad_alloc"));

    ASSERT_TRUE (record->activate (record, rate, 1, 512));
    setProcessing (host, record, true);
    const auto played = renderThrough (subject, chord(), { 512 });

    ActivePlugin twin (host, ClapInstance { module.create (host, soothgageId) }, rate, 512);
    const auto expected = renderThrough (twin, chord(), { 512 });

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
    ClapInstance plugin { module.create (host, soothgageId) };
    ASSERT_TRUE (plugin && plugin->init (plugin.get()));
    const auto& engine = dynamic_cast<PluginProcessor&> (wrapperOf (plugin.get()).getProcessor()).engine;

    // Against an activation for short blocks, so that what any first activation sets up is not counted.
    ASSERT_TRUE (plugin->activate (plugin.get(), rate, 1, 64));
    plugin->deactivate (plugin.get());

    const auto before = residentBytes();
    ASSERT_TRUE (plugin->activate (plugin.get(), rate, 1, INT32_MAX));
    EXPECT_EQ (engine.monoBuffer.getNumSamples(), DSP::Core::SoothgageEngine::maxPreparedBlock);

    setProcessing (host, plugin.get(), true);
    const auto input = chord();
    constexpr uint32_t length = 16384;
    ProcessCall call (length);
    size_t notes = 0;

    for (size_t start = 0; start + length <= input[0].size(); start += length)
    {
        for (size_t ch = 0; ch < 2; ++ch)
            std::copy_n (input[ch].begin() + static_cast<std::ptrdiff_t> (start), length, call.input (0, ch));

        call.out.clear();
        call.record (length);
        host.pretend (FakeHost::Role::audio);
        ASSERT_EQ (call.process (plugin.get()), CLAP_PROCESS_CONTINUE);
        host.stopPretending();
        notes += pushedMidi (call.out).size();
    }

    const auto grown = residentBytes() - before;
    setProcessing (host, plugin.get(), false);
    plugin->deactivate (plugin.get());

    EXPECT_GT (notes, 0u);
    // A new tracker's transforms and buffers and the sanitizers' shadow memory of them, at most.
    EXPECT_LT (grown, 8L << 20) << "resident memory grew by " << grown << " bytes";
    EXPECT_TRUE (host.logged().empty());
}
