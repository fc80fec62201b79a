// Proves that a CLAP process call allocates nothing on the audio thread, with host notes, MIDI,
// system-exclusive messages and parameter values in every block and the processor's notes going
// out: the wrapper linked into this program, driven through its clap_entry as a host drives it.
// And that reading a host's state stream survives the C allocation functions running out.

#include "ProcessCall.h"
#include "WrapperFixture.h"

#include "support/AllocationCounter.h"
#include "support/FailingAllocation.h"
#include "support/ProcessorRig.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

TEST (ClapAllocation, ProcessCallsAllocateNothingWithHostEventsInEveryBlock)
{
    constexpr uint32_t blockSize = 512;
    constexpr double rate = 44100.0;

    // Notes starting, bending and ending, over and over.
    auto signal = TestSignals::glide (rate, 44100, 57.0, 59.0, 10000, 30000, 0.4f);
    TestSignals::addTone (signal, rate, TestSignals::noteHz (64), 0.2f, 3, 5000, 20000);

    ClapModule module { clap_entry, "Soothgage.clap" };
    FakeHost host;
    host.offer (CLAP_EXT_PARAMS, &host.params);
    ActivePlugin plugin (host, ClapInstance { module.create (host, soothgageId) }, rate, blockSize);

    static const uint8_t sysex[] = { 0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7 };
    ProcessCall call (blockSize);
    FixedOutputEvents out;
    long allocations = 0;
    size_t processorNotes = 0;

    for (size_t start = 0; start + blockSize <= signal.size(); start += blockSize)
    {
        const auto block = start / blockSize;
        std::copy_n (signal.begin() + static_cast<std::ptrdiff_t> (start), blockSize, call.input (0, 0));
        std::copy_n (signal.begin() + static_cast<std::ptrdiff_t> (start), blockSize, call.input (0, 1));

        call.in.clear();
        call.in.push (noteEvent (CLAP_EVENT_NOTE_ON, 10, 0, 60, 0.8).header);
        call.in.push (midiEvent (100, 0xB0, 1, static_cast<uint8_t> (block % 128)).header);
        call.in.push (paramValueEventAt (200, parameterIdOf ("SENSITIVITY"), block % 2 == 0 ? 0.4 : 0.6).header);
        call.in.push (sysexEvent (300, sysex, sizeof (sysex)).header);
        call.in.push (noteEvent (CLAP_EVENT_NOTE_OFF, 400, 0, 60, 0.0).header);
        call.in.push (noteEvent (CLAP_EVENT_NOTE_ON, blockSize + 5, 1, 61, 0.8).header); // for the next block

        auto& record = call.record (blockSize);
        record.out_events = out.output();
        out.clear();

        {
            const AllocationCount count;
            ASSERT_EQ (plugin.process (call), CLAP_PROCESS_CONTINUE);
            allocations += count.count();
        }

        // Pitch wheels: only the processor sends them (one before each of its notes).
        for (size_t index = 0; index < out.size(); ++index)
            processorNotes += out[index].type == CLAP_EVENT_MIDI
                                      && (reinterpret_cast<const clap_event_midi&> (out[index]).data[0] & 0xF0) == 0xE0
                                  ? 1u
                                  : 0u;
    }

    EXPECT_EQ (allocations, 0);

    // The counted blocks did send the processor's notes and apply the host's values.
    EXPECT_GT (processorNotes, 0u);
    EXPECT_FLOAT_EQ (wrapperOf (plugin.get()).getProcessor().getParameters()[1]->getValue(), 0.6f);
}

// Through the CLAP path, activated for blocks up to the longest the processor prepares for and twice
// that: the vibrato chord in the Fast mode with MPE makes the most MIDI a block makes in ordinary
// playing, and none of it allocates.
TEST (ClapAllocation, BlocksUpToTwiceThePreparedLengthAllocateNothingWithAVibratoChord)
{
    constexpr double rate = 44100.0;
    const auto signal = TestSignals::vibratoChord (rate, 4 * 44100);
    ClapModule module { clap_entry, "Soothgage.clap" };

    for (const uint32_t length : { 64u, 4096u, 8192u, 16384u })
    {
        SCOPED_TRACE (length);
        FakeHost host;
        host.offer (CLAP_EXT_PARAMS, &host.params);
        ActivePlugin plugin (host, ClapInstance { module.create (host, soothgageId) }, rate, length);

        // The Fast mode from the first block on.
        ProcessCall call (length);
        call.in.push (paramValueEventAt (0, parameterIdOf ("TRACK_MODE"), 0.0).header);
        FixedOutputEvents out;
        long allocations = 0, bends = 0;

        for (size_t start = 0; start + length <= signal.size(); start += length)
        {
            std::copy_n (signal.begin() + static_cast<std::ptrdiff_t> (start), length, call.input (0, 0));
            std::copy_n (signal.begin() + static_cast<std::ptrdiff_t> (start), length, call.input (0, 1));
            call.record (length).out_events = out.output();
            out.clear();

            {
                const AllocationCount count;
                ASSERT_EQ (plugin.process (call), CLAP_PROCESS_CONTINUE);
                allocations += count.count();
            }

            call.in.clear();

            for (size_t index = 0; index < out.size(); ++index)
                bends += out[index].type == CLAP_EVENT_MIDI && TestRig::isBend (reinterpret_cast<const clap_event_midi&> (out[index]).data) ? 1 : 0;
        }

        EXPECT_EQ (allocations, 0);
        EXPECT_GT (bends, 4 * 44100 / 256) << "the chord's notes must bend, more than once a hop on average";
    }
}

// A long stream that the processor refuses at its first bytes, read with each allocation failing in
// turn: the load fails each time, and neither the processor nor the host hears of it.
TEST (ClapAllocation, AStateStreamReadWhileMemoryRunsOutLoadsNothing)
{
    ClapModule module { clap_entry, "Soothgage.clap" };
    FakeHost host;
    host.offer (CLAP_EXT_PARAMS, &host.params);
    ClapInstance plugin { module.create (host, soothgageId) };
    ASSERT_TRUE (plugin && plugin->init (plugin.get()));
    const auto& state = plugin.state();

    MemoryStream before;
    ASSERT_TRUE (state.save (plugin.get(), before.output()));
    const std::vector<uint8_t> notAState (64 * 1024, 0xAB);
    host.clearCalls();

    for (long n = 1;; ++n)
    {
        MemoryStream stream (notAState);
        auto loaded = true, reached = false;

        {
            const FailingAllocation failing (n);
            loaded = state.load (plugin.get(), stream.input());
            reached = failing.failed();
        }

        ASSERT_FALSE (loaded) << "allocation " << n;

        if (! reached)
            break;
    }

    plugin->on_main_thread (plugin.get());
    MemoryStream after;
    ASSERT_TRUE (state.save (plugin.get(), after.output()));
    EXPECT_EQ (after.content(), before.content());
    EXPECT_TRUE (host.calls().empty());
}
