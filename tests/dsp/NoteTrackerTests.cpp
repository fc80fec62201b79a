/*
 * Tests how the pitch tracker turns pitch candidates into note-on, pitch-bend and note-off events:
 * when onsets fire in each mode, the extra frame for harmonically related notes, velocity from
 * frame level, missed frames, bends, counter limits, block-size independence and mode changes.
 * NoteTrackerHarness skips measurement and calls matchCandidates, detectOnsets and decayNotes in
 * the same order analyseFrame does, using its frame number as the sample offset so event times can
 * be checked exactly. The other tests run real signals through track, fillRing and analyseFrame
 * from the support header. Each test builds its own tracker, so no state is shared between tests.
 */
#include "TrackerTestSupport.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace TrackerTestSupport;
using DSP::Core::PitchCandidate;

constexpr double sampleRate = 44100.0;

float hzOf (int note)
{
    // Candidates built from this sit exactly on a note's nominal pitch, so any bend or refusal a
    // test sees comes from the tracker's rules.
    return PitchTracker::nominalFrequency (note);
}

// Drives the note tracker with made-up candidates, one analysis frame at a time, as analyseFrame
// does after measuring a frame: gate count, then match, onsets (from the 4th frame above the gate)
// and decay.
class NoteTrackerHarness
{
public:
    // The harness never calls prepare: its frames go only through matching, onset and decay, which
    // read mode and velocitySens directly.
    explicit NoteTrackerHarness (int mode = 0, float velocitySens = 0.8f)
    {
        tracker.mode = mode;
        tracker.velocitySens = velocitySens;
    }

    // One frame above the gate with these (note, hz) candidates; returns the frame's events.
    std::vector<NoteEvent> frame (std::vector<std::pair<int, float>> found, float levelDb = -20.0f)
    {
        // Candidates are built with their third field false, so each frame starts with no
        // candidate already claimed.
        std::vector<PitchCandidate> candidates;
        for (const auto& [note, hz] : found)
            candidates.push_back ({ note, hz, false });

        // Capped at 1000 like the tracker's own count (see
        // CountersSaturateAtAThousandAndNotesKeepStarting), so long runs do not overflow.
        tracker.framesAboveGate = std::min (tracker.framesAboveGate + 1, 1000);
        return run (candidates, levelDb);
    }

    std::vector<NoteEvent> frameBelowGate()
    {
        // With the count at zero, run skips onset detection, so this frame can only continue or
        // decay notes, never start one.
        tracker.framesAboveGate = 0;
        return run ({}, -90.0f);
    }

    // Frames of the same candidates until the first note-on; returns the 1-based frame number.
    int framesUntilNoteOn (const std::vector<std::pair<int, float>>& found, int limit = 20)
    {
        // Each call to frame also raises the gate count, so from silence the result includes the
        // three frames spent passing the gate; -1 means no note-on within limit frames.
        for (int i = 1; i <= limit; ++i)
            if (! eventsOfType (frame (found), NoteEvent::noteOn).empty())
                return i;
        return -1;
    }

    PitchTracker tracker;
    // A copy taken after the tracker has run, so tests can read the matched flags the tracker set
    // through the pointer it was given.
    std::vector<PitchCandidate> lastCandidates;
    // Also the sample offset of the next frame's events, so an event from the latest frame has
    // offset frameIndex - 1.
    int frameIndex = 0;

private:
    // Matching runs first so candidates that continue sounding notes are claimed before onsets
    // look for new notes; decay runs last so it sees which slots went unmatched this frame.
    std::vector<NoteEvent> run (std::vector<PitchCandidate> candidates, float levelDb)
    {
        tracker.events.clear();
        const auto offset = frameIndex++;
        const auto count = static_cast<int32_t> (candidates.size());

        tracker.matchCandidates (candidates.data(), count, offset);
        // Onsets are only looked for from the fourth consecutive frame above the gate, as in
        // analyseFrame.
        if (tracker.framesAboveGate >= 4)
            tracker.detectOnsets (candidates.data(), count, levelDb, offset);
        tracker.decayNotes (offset);

        lastCandidates = candidates;
        return tracker.events;
    }
};

// --- Onsets --------------------------------------------------------------------------------------

class OnsetFromSilence : public testing::TestWithParam<int>
{
};

// In mode m the note-on comes on frame 4 + m above the gate: mode 0 starts on the 4th frame, mode
// 2 on the 6th.
TEST_P (OnsetFromSilence, ToneStartsOnTheFourthFifthOrSixthFrameAboveTheGate)
{
    const auto mode = GetParam();
    PitchTracker tracker;
    tracker.mode = mode;
    tracker.prepare (sampleRate);

    // Frames advance by a quarter of their length, so frame k ends on sample k × hop − 1.
    const auto hop = tracker.frameLength() / 4;
    // Blocks of 512 are unrelated to the hop length, so the offset checked below only holds if
    // event times are counted in samples across blocks.
    const auto events = track (tracker, TestSignals::tone (sampleRate, 30000, 440.0, 0.5f, 3), 512);
    const auto ons = eventsOfType (events, NoteEvent::noteOn);

    ASSERT_EQ (ons.size(), 1u);
    EXPECT_EQ (ons[0].note, 69);
    // Frames end on samples hop − 1, 2 hop − 1, …; the tone is above the gate from the first.
    EXPECT_EQ (ons[0].sampleOffset, (4 + mode) * hop - 1);
    EXPECT_TRUE (eventsOfType (events, NoteEvent::noteOff).empty());
}

INSTANTIATE_TEST_SUITE_P (NoteTracker, OnsetFromSilence, testing::Values (0, 1, 2));

// related marks whether newNote is harmonically related to note 57, the note already sounding in
// every case.
struct RelatedOnsetCase
{
    const char* name;
    int newNote;
    bool related;
};

class OnsetBesideSoundingNote : public testing::TestWithParam<std::tuple<RelatedOnsetCase, int>>
{
};

// Once the gate count has passed four, a new note only waits for its own pending frames: mode + 1,
// plus one if related. In mode 0 an octave above takes 2 frames and a fourth takes 1.
TEST_P (OnsetBesideSoundingNote, TakesOneFrameMoreWhenHarmonicallyRelated)
{
    const auto& [c, mode] = GetParam();
    NoteTrackerHarness harness (mode);

    // Note 57 (220 Hz) starts first and keeps sounding.
    ASSERT_EQ (harness.framesUntilNoteOn ({ { 57, hzOf (57) } }), 4 + mode);

    const auto frames = harness.framesUntilNoteOn ({ { 57, hzOf (57) }, { c.newNote, hzOf (c.newNote) } });
    EXPECT_EQ (frames, mode + 1 + (c.related ? 1 : 0));
    // Starting the second note must not end or take over the first.
    EXPECT_TRUE (harness.tracker.slots[57].active);
}

// Intervals from note 57: +12, −12, +19 and +24 semitones count as related; +5, +4 and +18 do not.
// Tests are named from the case and the mode, such as octaveAbove_mode1.
INSTANTIATE_TEST_SUITE_P (NoteTracker,
                          OnsetBesideSoundingNote,
                          testing::Combine (testing::Values (RelatedOnsetCase { "octaveAbove", 69, true },
                                                             RelatedOnsetCase { "octaveBelow", 45, true },
                                                             RelatedOnsetCase { "twelfthAbove", 76, true },
                                                             RelatedOnsetCase { "twoOctavesAbove", 81, true },
                                                             RelatedOnsetCase { "fourth", 62, false },
                                                             RelatedOnsetCase { "majorThirdAbove", 61, false },
                                                             RelatedOnsetCase { "octaveAndTritone", 75, false }),
                                            testing::Values (0, 1, 2)),
                          [] (const auto& testInfo)
                          { return std::string (std::get<0> (testInfo.param).name) + "_mode" + std::to_string (std::get<1> (testInfo.param)); });

TEST (NoteTracker, OnsetsNeedFourFramesAboveTheGateEvenForAPendingNote)
{
    NoteTrackerHarness harness (0);

    // Three frames: too early for onsets, and nothing is pending yet.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (harness.frame ({ { 69, 440.0f } }).empty());
    // Before four frames above the gate a candidate does not even start counting towards a note.
    EXPECT_EQ (harness.tracker.slots[69].pendingCount, 0);

    // A frame below the gate restarts the count.
    harness.frameBelowGate();
    // Three frames again, so the gate count is back at 3, not 6.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (harness.frame ({ { 69, 440.0f } }).empty());

    // The 8th frame overall but only the 4th since the reset: in mode 0 the note starts at once.
    const auto events = harness.frame ({ { 69, 440.0f } });
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].type, NoteEvent::noteOn);
    EXPECT_EQ (events[0].sampleOffset, harness.frameIndex - 1);
}

// Mode 2 needs three pending frames, so the count can be watched growing before any note-on.
TEST (NoteTracker, PendingPitchMovingMoreThanAThirdOfASemitoneRestartsTheCount)
{
    NoteTrackerHarness harness (2);
    // Three empty frames pass the gate without giving note 69 anything to count.
    for (int i = 0; i < 3; ++i)
        harness.frame ({});

    harness.frame ({ { 69, 440.0f } });
    harness.frame ({ { 69, 440.0f * std::pow (2.0f, 0.3f / 12.0f) } });
    // 0.3 semitone is within a third of a semitone, so the second frame adds to the count.
    EXPECT_EQ (harness.tracker.slots[69].pendingCount, 2);

    harness.frame ({ { 69, 440.0f * std::pow (2.0f, 0.7f / 12.0f) } });
    // 0.7 semitone is more than a third, so the count restarts at 1 rather than dropping to 0.
    EXPECT_EQ (harness.tracker.slots[69].pendingCount, 1);

    // An unfed frame lets the count fall by one.
    harness.frame ({});
    EXPECT_EQ (harness.tracker.slots[69].pendingCount, 0);
}

// Mode 0 with the gate already passed, so a free candidate starts a note on its first frame.
TEST (NoteTracker, CandidateWithin1Point2SemitonesOfASoundingNoteNeverStarts)
{
    NoteTrackerHarness harness (0);
    ASSERT_EQ (harness.framesUntilNoteOn ({ { 69, 440.0f } }), 4);

    // The 440 Hz candidate continues note 69; the second, one semitone up, finds 69 taken and is
    // too close to start a note of its own. Two semitones up is far enough.
    EXPECT_EQ (harness.framesUntilNoteOn ({ { 69, 440.0f }, { 70, hzOf (70) } }, 10), -1);
    EXPECT_EQ (harness.framesUntilNoteOn ({ { 69, 440.0f }, { 71, hzOf (71) } }, 10), 1);
}

// --- Velocity ------------------------------------------------------------------------------------

struct VelocityCase
{
    float sensitivity;
    float levelDb;
    float velocity;
};

class NoteOnVelocity : public testing::TestWithParam<VelocityCase>
{
};

// The three empty frames pass the gate at the same level, so the note-on comes on the fourth frame
// and its velocity depends only on levelDb and the sensitivity.
TEST_P (NoteOnVelocity, FollowsTheFrameLevelBySensitivity)
{
    const auto& c = GetParam();
    NoteTrackerHarness harness (0, c.sensitivity);
    for (int i = 0; i < 3; ++i)
        harness.frame ({}, c.levelDb);

    const auto events = harness.frame ({ { 64, hzOf (64) } }, c.levelDb);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_NEAR (events[0].velocity, c.velocity, 1.0e-6f) << c.levelDb;
}

// At sensitivity 0 velocity stays at 0.787 at any level. At 1 it follows the level between a floor
// of 0.05 and a ceiling of 1.0. The 0.5 case sits halfway between them: 0.787 + 0.5 × (0.55 −
// 0.787) = 0.6685.
INSTANTIATE_TEST_SUITE_P (NoteTracker,
                          NoteOnVelocity,
                          testing::Values (VelocityCase { 0.0f, -60.0f, 0.787f },
                                           VelocityCase { 0.0f, 0.0f, 0.787f },
                                           VelocityCase { 1.0f, -80.0f, 0.05f },
                                           VelocityCase { 1.0f, -52.3f, 0.05f },
                                           VelocityCase { 1.0f, -30.0f, 0.55f },
                                           VelocityCase { 1.0f, -10.0f, 1.0f },
                                           VelocityCase { 1.0f, 6.0f, 1.0f },
                                           VelocityCase { 0.5f, -30.0f, 0.6685f }));

// --- Continuation, bends and ends ------------------------------------------------------------------

TEST (NoteTracker, OneMissedFrameKeepsTheNoteAndTwoEndIt)
{
    NoteTrackerHarness harness (0);
    ASSERT_EQ (harness.framesUntilNoteOn ({ { 69, 440.0f } }), 4);

    // One unfed frame above the gate leaves the note sounding.
    EXPECT_TRUE (harness.frame ({}).empty());
    // Feeding the note again resets its miss count, so the two below-gate frames that follow are
    // counted from zero.
    EXPECT_TRUE (harness.frame ({ { 69, 440.0f } }).empty());
    // The first miss after the reset is not enough to end the note.
    EXPECT_TRUE (harness.frameBelowGate().empty());
    EXPECT_TRUE (harness.tracker.slots[69].active);

    const auto events = harness.frameBelowGate();
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].type, NoteEvent::noteOff);
    EXPECT_EQ (events[0].note, 69);
    EXPECT_EQ (events[0].sampleOffset, harness.frameIndex - 1);
    EXPECT_FALSE (harness.tracker.slots[69].active);
    // The slot is cleared as well as turned off, so a later note on 69 starts from a zero miss
    // count.
    EXPECT_EQ (harness.tracker.slots[69].missCount, 0);
}

// A candidate two semitones from a sounding note continues and bends that note instead of starting
// its own.
TEST (NoteTracker, CandidateWithinThreeSemitonesBendsTheSoundingNote)
{
    NoteTrackerHarness harness (0);
    ASSERT_EQ (harness.framesUntilNoteOn ({ { 69, 440.0f } }), 4);

    // The first match after the note-on reports no bend, even off pitch.
    const auto high = hzOf (71);
    EXPECT_TRUE (harness.frame ({ { 71, high } }).empty());
    EXPECT_TRUE (harness.lastCandidates[0].matched);

    const auto events = harness.frame ({ { 71, high } });
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].type, NoteEvent::pitchBend);
    EXPECT_EQ (events[0].note, 69);

    // The tracked pitch moves 0.6 of the way to the candidate each matched frame. Taking note 71
    // as 493.9 Hz: 440 → 472.3 → 485.3 Hz, a bend of about 1.70 semitones on the second frame.
    auto tracked = 440.0f + (high - 440.0f) * 0.6f;
    tracked = tracked + (high - tracked) * 0.6f;
    EXPECT_FLOAT_EQ (events[0].bendSemitones, 12.0f * std::log2 (tracked / 440.0f));
    // Slot 71 stays off because the candidate was spent on note 69.
    EXPECT_FALSE (harness.tracker.slots[71].active);

    // Three semitones or more is another note.
    EXPECT_FALSE (harness.frame ({ { 69, 440.0f }, { 72, hzOf (72) } }).empty() && harness.lastCandidates[1].matched);
    // The candidate three semitones up is left unmatched, so it cannot bend note 69.
    EXPECT_FALSE (harness.lastCandidates[1].matched);
}

TEST (NoteTracker, DriftBelowThreeHundredthsOfASemitoneSendsNoBend)
{
    NoteTrackerHarness harness (0);
    ASSERT_EQ (harness.framesUntilNoteOn ({ { 69, 440.0f } }), 4);

    // Settles 0.025 semitone sharp: never more than 0.03 from the last reported bend of 0.
    const auto sharp = 440.0f * std::pow (2.0f, 0.025f / 12.0f);
    // The tracked pitch settles 0.025 semitone sharp, within 0.03 of the last reported bend of 0,
    // so no bend is sent.
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE (harness.frame ({ { 69, sharp } }).empty()) << i;

    // 0.1 semitone is reported, then nothing more once the tracked pitch settles.
    const auto sharper = 440.0f * std::pow (2.0f, 0.1f / 12.0f);
    std::vector<NoteEvent> bends;
    for (int i = 0; i < 20; ++i)
        for (const auto& e : harness.frame ({ { 69, sharper } }))
            bends.push_back (e);

    ASSERT_FALSE (bends.empty());
    // Each reported bend differs from the one before by more than 0.03, so small steps are held
    // back until the drift adds up.
    for (size_t i = 1; i < bends.size(); ++i)
        EXPECT_GT (std::abs (bends[i].bendSemitones - bends[i - 1].bendSemitones), 0.03f);
    // The 0.031 tolerance allows for the last step held back under the 0.03 threshold.
    EXPECT_NEAR (bends.back().bendSemitones, 0.1f, 0.031f);
}

// Both slots track the same pitch, so the candidate is exactly as close to each and only the order
// of slots can decide.
TEST (NoteTracker, EquallyCloseCandidatesGoToTheLowerSoundingNoteFirst)
{
    NoteTrackerHarness harness (0);
    for (const auto note : { 60, 62 })
    {
        auto& slot = harness.tracker.slots[static_cast<size_t> (note)];
        slot.active = true;
        slot.hitCount = 1;
        slot.nominalHz = hzOf (note);
        slot.trackedHz = hzOf (61);
    }

    // Slot 61 is not active, so the candidate has to go to a sounding neighbour.
    harness.frame ({ { 61, hzOf (61) } });
    EXPECT_TRUE (harness.tracker.slots[60].matched);
    EXPECT_FALSE (harness.tracker.slots[62].matched);

    // A second equally close candidate takes the other one.
    harness.frame ({ { 61, hzOf (61) }, { 61, hzOf (61) } });
    EXPECT_TRUE (harness.tracker.slots[60].matched);
    EXPECT_TRUE (harness.tracker.slots[62].matched);
}

TEST (NoteTracker, SlowGlideWithinThreeSemitonesBendsTheNoteWithoutStartingAnother)
{
    PitchTracker tracker;
    tracker.prepare (sampleRate);

    // Steady A4 for a quarter of a second, then up two semitones over a second, then steady.
    const auto signal = TestSignals::glide (sampleRate, 80000, 69.0, 71.0, 11025, 55125, 0.5f);
    // The glide starts at sample 11025 (a quarter second) and ends at 55125, one second later. It
    // is fed in 441-sample blocks.
    const auto events = track (tracker, signal, 441);

    const auto ons = eventsOfType (events, NoteEvent::noteOn);
    ASSERT_EQ (ons.size(), 1u);
    EXPECT_EQ (ons[0].note, 69);
    EXPECT_TRUE (eventsOfType (events, NoteEvent::noteOff).empty());

    const auto bends = eventsOfType (events, NoteEvent::pitchBend);
    // The two-semitone glide must come out as many small bends on note 69, never as a second note.
    ASSERT_GE (bends.size(), 20u);
    for (const auto& b : bends)
        EXPECT_EQ (b.note, 69);
    // A falling step of up to 0.05 semitone is allowed for wobble in the measured pitch.
    for (size_t i = 1; i < bends.size(); ++i)
        EXPECT_GT (bends[i].bendSemitones, bends[i - 1].bendSemitones - 0.05f) << i;
    EXPECT_NEAR (bends.back().bendSemitones, 2.0f, 0.05f);
}

// Both counters start at 1000, so any increment without a cap would be seen.
TEST (NoteTracker, CountersSaturateAtAThousandAndNotesKeepStarting)
{
    // After a thousand frames above the gate the count stays put, onsets still run, and a note
    // matched a thousand times keeps its hit count.
    PitchTracker tracker;
    tracker.mode = 0;
    tracker.prepare (sampleRate);
    auto& sounding = tracker.slots[57];
    sounding.active = true;
    sounding.hitCount = 1000;
    sounding.nominalHz = hzOf (57);
    sounding.trackedHz = hzOf (57);
    tracker.framesAboveGate = 1000;

    // A full ring of the two tones, so analyseFrame measures both.
    std::vector<float> signal (PitchTracker::kRingSize, 0.0f);
    TestSignals::addTone (signal, sampleRate, TestSignals::noteHz (57), 0.3f, 3);
    TestSignals::addTone (signal, sampleRate, TestSignals::noteHz (62), 0.3f, 3);
    fillRing (tracker, signal);
    // Only the events of this one analyseFrame call are checked.
    tracker.events.clear();
    ASSERT_TRUE (tracker.analyseFrame (0).aboveGate);

    EXPECT_EQ (tracker.framesAboveGate, 1000);
    EXPECT_EQ (sounding.hitCount, 1000);
    EXPECT_TRUE (sounding.matched);
    const auto ons = eventsOfType (tracker.events, NoteEvent::noteOn);
    ASSERT_EQ (ons.size(), 1u);
    // Note 57 is matched again rather than started again, and note 62, a fourth above and not
    // related, starts in its first frame as in mode 0.
    EXPECT_EQ (ons[0].note, 62);
}

// --- Block boundaries and mode changes -----------------------------------------------------------

TEST (NoteTracker, BlockSizesDoNotChangeTheEvents)
{
    // A bass note, a chord over it, a glide and a gap, with a little noise.
    std::vector<float> signal (100000, 0.0f);
    TestSignals::addTone (signal, sampleRate, TestSignals::noteHz (45), 0.3f, 4, 0, 60000);
    TestSignals::addTone (signal, sampleRate, TestSignals::noteHz (69), 0.2f, 3, 20000, 40000);
    TestSignals::addTone (signal, sampleRate, TestSignals::noteHz (76), 0.2f, 3, 25000, 30000);
    const auto glide = TestSignals::glide (sampleRate, 30000, 62.0, 63.5, 5000, 25000, 0.3f);
    for (size_t i = 0; i < glide.size(); ++i)
        signal[65000 + i] += glide[i];
    TestSignals::addNoise (signal, 0.001f, 99);

    for (const auto mode : { 0, 1, 2 })
    {
        PitchTracker reference;
        reference.mode = mode;
        reference.prepare (sampleRate);
        // One block of the whole signal is the reference; every other block size must give
        // identical events, float fields included.
        const auto expected = track (reference, signal, signal.size());
        // Checks that the signal really makes onsets and bends, so matching counts could not pass
        // with nothing tracked.
        ASSERT_GE (eventsOfType (expected, NoteEvent::noteOn).size(), 4u) << mode;
        ASSERT_FALSE (eventsOfType (expected, NoteEvent::pitchBend).empty()) << mode;

        // 1 and 7 split frames at every possible point, 511 falls just short of a round size, and
        // 4096 covers many frames per block.
        for (const size_t blockSize : { size_t { 1 }, size_t { 7 }, size_t { 511 }, size_t { 4096 } })
        {
            PitchTracker tracker;
            tracker.mode = mode;
            tracker.prepare (sampleRate);
            const auto events = track (tracker, signal, blockSize);

            ASSERT_EQ (events.size(), expected.size()) << "mode " << mode << ", blocks of " << blockSize;
            for (size_t i = 0; i < events.size(); ++i)
            {
                EXPECT_EQ (events[i].type, expected[i].type) << i;
                EXPECT_EQ (events[i].note, expected[i].note) << i;
                EXPECT_EQ (events[i].velocity, expected[i].velocity) << i;
                EXPECT_EQ (events[i].bendSemitones, expected[i].bendSemitones) << i;
                EXPECT_EQ (events[i].sampleOffset, expected[i].sampleOffset) << i;
            }
        }
    }
}

TEST (NoteTracker, ModeChangeEndsSoundingNotesAtSampleZeroOfTheNextBlockWithSamples)
{
    PitchTracker tracker;
    tracker.prepare (sampleRate);
    for (const auto note : { 52, 69 })
    {
        tracker.slots[static_cast<size_t> (note)].active = true;
        tracker.slots[static_cast<size_t> (note)].trackedHz = hzOf (note);
    }
    tracker.slots[60].pendingCount = 2;
    tracker.ringWrite = 1234;
    // Larger than the new mode's hop, so the first sample after the change must run a frame at
    // once.
    tracker.hopCount = 300; // left over from the longer hop of mode 1

    tracker.mode = 0;
    tracker.modeChanged = true;

    // A block without samples cannot carry the note-offs to the host: they wait.
    tracker.trackBlock (nullptr, 0);
    EXPECT_TRUE (tracker.events.empty());
    EXPECT_TRUE (tracker.modeChanged);
    EXPECT_TRUE (tracker.slots[69].active);

    const std::vector<float> block (16, 0.0f);
    tracker.trackBlock (block.data(), 16);

    ASSERT_EQ (tracker.events.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ (tracker.events[i].type, NoteEvent::noteOff);
        EXPECT_EQ (tracker.events[i].sampleOffset, 0);
    }
    // The note-offs come out in ascending note order.
    EXPECT_EQ (tracker.events[0].note, 52);
    EXPECT_EQ (tracker.events[1].note, 69);
    EXPECT_FALSE (tracker.modeChanged);
    EXPECT_FALSE (tracker.slots[69].active);
    EXPECT_EQ (tracker.slots[69].trackedHz, 0.0f);
    // Pending counts are cleared too, so a note waiting to start in the old mode is forgotten.
    EXPECT_EQ (tracker.slots[60].pendingCount, 0);

    // The ring carries on: 16 more samples written; the new hop of 256 was already passed, so the
    // first sample ran a frame and the count restarted.
    EXPECT_EQ (tracker.ringWrite, 1250);
    // 300 is already past the new hop of 256, so the first sample runs a frame and resets the
    // count; the other 15 samples leave it at 15.
    EXPECT_EQ (tracker.hopCount, 15);
}
} // namespace
