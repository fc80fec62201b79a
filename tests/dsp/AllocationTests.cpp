// Proves that processBlock allocates nothing in the steady state: every heap allocation of this
// executable is counted on the audio thread while it processes. And that a prepare that runs out of
// memory leaves the processor as it was, and a state block that runs out of memory while it is
// written is written whole or not at all.

#include "support/AllocationCounter.h"
#include "support/FailingAllocation.h"
#include "support/ProcessorRig.h"
#include "support/Signals.h"

#include "processor/StateBlock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <new>
#include <thread>

namespace
{
using TestRig::ProcessorRig;

constexpr int blockSize = 512;

TEST (Allocation, CounterSeesOperatorNewMallocAndTheFrameworksBuffers)
{
    AllocationCount count;
    // Through volatile pointers, which the compiler may not optimise the pairs away for.
    int* volatile number = new int (1);
    delete number;
    void* volatile block = malloc (16);
    free (block);
    juce::MidiBuffer growing;
    growing.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0);
    EXPECT_GE (count.count(), 3);
}

struct Processed
{
    long allocations = 0;
    long noteOns = 0;     // in the host's MIDI
    long bends = 0;       // pitch wheels away from the centre, in the host's MIDI
    long voiceBlocks = 0; // blocks after which a synthesiser voice sounds
};

// Processes the signal block by block, counting the allocations of every processBlock call, and
// what the blocks produced (counted outside the allocation count).
Processed process (ProcessorRig& rig, const std::vector<float>& signal, juce::MidiBuffer& midi, size_t blockLength = blockSize)
{
    std::vector<float> left (blockLength), right (blockLength);
    float* channels[] = { left.data(), right.data() };
    Processed result;
    const auto& synth = rig.processor.engine.synth;

    for (size_t start = 0; start + blockLength <= signal.size(); start += blockLength)
    {
        std::copy_n (signal.begin() + static_cast<std::ptrdiff_t> (start), blockLength, left.begin());
        std::copy_n (signal.begin() + static_cast<std::ptrdiff_t> (start), blockLength, right.begin());
        juce::AudioBuffer<float> buffer (channels, 2, static_cast<int> (blockLength));
        midi.clear();

        {
            AllocationCount count;
            rig.processor.processBlock (buffer, midi);
            result.allocations += count.count();
        }

        for (const auto metadata : midi)
        {
            const auto* data = metadata.data;
            result.noteOns += (data[0] & 0xF0) == 0x90 && data[2] > 0 ? 1 : 0;
            result.bends += TestRig::isBend (data) ? 1 : 0;
        }

        auto sounding = false;
        for (int v = 0; v < synth.getNumVoices(); ++v)
            sounding = sounding || synth.getVoice (v)->isVoiceActive();
        result.voiceBlocks += sounding ? 1 : 0;
    }

    return result;
}

TEST (Allocation, ProcessBlockAllocatesNothingInEveryModeAndSetting)
{
    constexpr double rate = 44100.0;

    // Notes starting, bending (a glide) and ending, over and over, with a chord in between.
    std::vector<float> signal = TestSignals::glide (rate, 44100, 57.0, 59.0, 10000, 30000, 0.4f);
    TestSignals::addTone (signal, rate, TestSignals::noteHz (64), 0.2f, 3, 5000, 20000);
    TestSignals::addTone (signal, rate, TestSignals::noteHz (69), 0.2f, 3, 5000, 20000);
    signal.resize (60000, 0.0f);

    ProcessorRig rig;
    rig.prepare (rate, blockSize);

    // The host's MIDI buffer is the host's: it has room, as the framework's wrappers give it.
    juce::MidiBuffer midi;
    midi.ensureSize (8192);

    struct Step
    {
        const char* name;
        const char* id;
        float value;
        bool processed = true; // notes reach the host (unless MIDI Out is off) and the voices
        bool midiOut = true;
    };

    const Step steps[] = {
        { "normal mode, MPE", nullptr, 0.0f },
        { "fast mode", "TRACK_MODE", 0.0f },
        { "accurate mode", "TRACK_MODE", 2.0f },
        { "MPE off", "MPE_ENABLE", 0.0f },
        { "MPE on again (set-up resent)", "MPE_ENABLE", 1.0f },
        { "bend range 48", "BEND_RANGE", 3.0f },
        { "sine", "SYNTH_WAVE", 0.0f },
        { "square", "SYNTH_WAVE", 2.0f },
        { "synth off", "SYNTH_ENABLE", 0.0f },
        { "MIDI out off", "MIDI_OUT", 0.0f, true, false },
        { "MIDI out on", "MIDI_OUT", 1.0f },
        { "dry and gains", "DRY_GAIN", -6.0f },
        { "bypass on", "BYPASS", 1.0f, false },
        { "bypass off", "BYPASS", 0.0f },
        { "back to normal mode", "TRACK_MODE", 1.0f },
    };

    for (const auto& step : steps)
    {
        if (step.id != nullptr)
            rig.set (step.id, step.value);

        const auto processed = process (rig, signal, midi);
        EXPECT_EQ (processed.allocations, 0) << step.name;

        // The counted blocks did send notes and sound the synthesiser.
        EXPECT_EQ (processed.noteOns > 0, step.processed && step.midiOut) << step.name;
        EXPECT_EQ (processed.voiceBlocks > 0, step.processed) << step.name;
    }

    EXPECT_GT (rig.processor.engine.tracker.confidence, 0.0f);
}

TEST (Allocation, ProcessBlockAllocatesNothingWhileOtherInstancesPrepare)
{
    // The transforms' work buffers come from a pool that grows with every tracker: with instances
    // processing on several threads while others are prepared, there is always one free.
    constexpr int instances = 6;
    std::vector<float> signal (30000, 0.0f);
    TestSignals::addTone (signal, 44100.0, TestSignals::noteHz (57), 0.3f, 4);

    std::vector<std::unique_ptr<ProcessorRig>> rigs;
    for (int i = 0; i < instances; ++i)
        rigs.push_back (std::make_unique<ProcessorRig>());

    std::atomic<long> allocated { 0 }, noteOns { 0 };
    std::vector<std::thread> threads;
    for (int i = 0; i < instances; ++i)
    {
        threads.emplace_back ([&, i]
        {
            auto& rig = *rigs[static_cast<size_t> (i)];
            juce::MidiBuffer midi;
            midi.ensureSize (8192);

            for (int round = 0; round < 4; ++round)
            {
                rig.processor.releaseResources();
                rig.prepare (round % 2 == 0 ? 44100.0 : 48000.0, blockSize);
                const auto processed = process (rig, signal, midi);
                allocated += processed.allocations;
                noteOns += processed.noteOns;
            }
        });
    }

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (allocated.load(), 0);
    EXPECT_GT (noteOns.load(), 0);
}

// Five-note chords that change every half second: the new notes start while the old ones are
// still sounding or in their release, so the synthesiser runs out of its eight voices and steals.
TEST (Allocation, StealingVoicesAllocatesNothing)
{
    constexpr double rate = 44100.0;
    constexpr size_t chordLength = 22050;
    const int chords[][5] = { { 45, 52, 57, 61, 64 }, { 47, 54, 59, 62, 66 }, { 43, 50, 55, 59, 67 }, { 48, 55, 60, 64, 69 },
                              { 46, 53, 58, 62, 65 }, { 44, 51, 56, 60, 63 }, { 49, 56, 61, 65, 68 }, { 42, 49, 54, 58, 61 } };

    std::vector<float> signal (std::size (chords) * chordLength, 0.0f);
    for (size_t c = 0; c < std::size (chords); ++c)
        for (const auto note : chords[c])
            TestSignals::addTone (signal, rate, TestSignals::noteHz (note), 0.08f, 2, c * chordLength, chordLength);

    ProcessorRig rig;
    rig.prepare (rate, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);

    for (const auto mode : { 1.0f, 0.0f })
    {
        rig.set ("TRACK_MODE", mode);
        const auto& synth = rig.processor.engine.synth;
        const auto stealsBefore = synth.getNumSteals();

        EXPECT_EQ (process (rig, signal, midi).allocations, 0) << "mode " << mode;
        EXPECT_GT (synth.getNumSteals() - stealsBefore, 0) << "mode " << mode << ": the chords must make the synthesiser steal";
    }
}

TEST (Allocation, ModeChangeWhileNotesSoundAllocatesNothing)
{
    ProcessorRig rig;
    rig.prepare (44100.0, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);

    const auto tone = TestSignals::tone (44100.0, 16384, 330.0, 0.5f, 4);

    for (const auto mode : { 0.0f, 2.0f, 1.0f, 0.0f })
    {
        ASSERT_EQ (process (rig, tone, midi).allocations, 0);
        ASSERT_GT (rig.processor.engine.makeUiFrame().activeNoteCount, 0);
        rig.set ("TRACK_MODE", mode);
    }
}

// Blocks up to the longest the processor prepares for, and twice that (processed in two pieces),
// each prepared as announced, with the most MIDI a block makes in ordinary playing.
TEST (Allocation, BlocksUpToTwiceThePreparedLengthAllocateNothingWithAVibratoChord)
{
    constexpr double rate = 44100.0;
    const auto signal = TestSignals::vibratoChord (rate, 4 * 44100);

    for (const auto length : { 64, 4096, 8192, 16384 })
    {
        SCOPED_TRACE (length);
        ProcessorRig rig;
        rig.set ("TRACK_MODE", 0.0f);
        rig.prepare (rate, length);

        // The host's buffer has room for what such a block makes.
        juce::MidiBuffer midi;
        midi.ensureSize (1 << 16);

        const auto processed = process (rig, signal, midi, static_cast<size_t> (length));
        EXPECT_EQ (processed.allocations, 0);
        EXPECT_GT (processed.bends, 4 * 44100 / 256) << "the chord's notes must bend, more than once a hop on average";
    }
}

// Memory running out at each allocation of a prepare in turn: the prepare throws, and the processor
// is as it was. It goes on exactly as a twin that was never asked to prepare again.
TEST (Allocation, APrepareThatRunsOutOfMemoryLeavesTheProcessorAsItWas)
{
    constexpr double rate = 44100.0;
    const auto signal = TestSignals::vibratoChord (rate, 2 * 44100);

    ProcessorRig subject, twin;
    subject.prepare (rate, blockSize);
    twin.prepare (rate, blockSize);

    std::vector<std::vector<float>> subjectBlock (2), twinBlock (2);
    size_t position = 0;
    std::vector<TestRig::MidiEvent> subjectMidi, twinMidi;

    // One block of the signal through both, from where the last one ended.
    const auto nextBlock = [&] {
        if (position + blockSize > signal.size())
            position = 0;

        const auto block = std::vector<float> (signal.begin() + static_cast<std::ptrdiff_t> (position),
                                               signal.begin() + static_cast<std::ptrdiff_t> (position + blockSize));
        position += blockSize;
        subjectBlock = { block, block };
        twinBlock = { block, block };

        for (const auto& e : subject.run (subjectBlock, blockSize))
            subjectMidi.push_back (e);
        for (const auto& e : twin.run (twinBlock, blockSize))
            twinMidi.push_back (e);
    };

    // Notes sounding, so that any state lost would show.
    for (int i = 0; i < 40; ++i)
        nextBlock();

    ASSERT_GT (subject.processor.engine.makeUiFrame().activeNoteCount, 0);

    auto failures = 0;

    for (long n = 1;; ++n)
    {
        auto threw = false;
        auto reached = false;

        {
            const FailingAllocation failing (n);

            try
            {
                subject.processor.prepareToPlay (48000.0, 4096);
            }
            catch (const std::bad_alloc&)
            {
                threw = true;
            }

            reached = failing.failed();
        }

        // Every allocation of the prepare went through: it is done.
        if (! reached)
        {
            EXPECT_FALSE (threw);
            break;
        }

        ASSERT_TRUE (threw) << "allocation " << n << " failed and the prepare went on";
        ++failures;

        const auto& engine = subject.processor.engine;
        ASSERT_EQ (engine.monoBuffer.getNumSamples(), blockSize) << n;
        ASSERT_EQ (engine.sampleRate, rate) << n;

        nextBlock();
        ASSERT_EQ (subjectBlock, twinBlock) << "after allocation " << n << " failed";
        ASSERT_EQ (subjectMidi, twinMidi) << "after allocation " << n << " failed";
    }

    EXPECT_GE (failures, 4) << "the two buffers, the MIDI room and the events' room";
    EXPECT_EQ (subject.processor.engine.monoBuffer.getNumSamples(), 4096);
    EXPECT_EQ (subject.processor.engine.sampleRate, 48000.0);
}

// The processor's state written into a block that holds something already, with each allocation
// failing in turn: the write either throws and leaves the block as it was, or writes it whole.
TEST (Allocation, AStateBlockIsWrittenWhollyOrNotAtAll)
{
    ProcessorRig rig;
    const auto element = rig.processor.apvts.copyState().createXml();
    ASSERT_NE (element, nullptr);

    juce::MemoryBlock whole;
    StateBlock::write (*element, whole);
    const juce::MemoryBlock earlier ("earlier", 7);
    auto failures = 0;

    for (long n = 1;; ++n)
    {
        auto block = earlier;
        auto threw = false, reached = false;

        {
            const FailingAllocation failing (n);

            try
            {
                StateBlock::write (*element, block);
            }
            catch (const std::bad_alloc&)
            {
                threw = true;
            }

            reached = failing.failed();
        }

        EXPECT_EQ (block, threw ? earlier : whole) << "allocation " << n;
        failures += threw ? 1 : 0;

        if (! reached)
        {
            EXPECT_FALSE (threw);
            break;
        }
    }

    EXPECT_GT (failures, 0);
}
} // namespace
