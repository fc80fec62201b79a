/*
 * Exercises the pitch tracker through GoogleTest cases. Most cases load a synthetic signal into
 * the tracker's ring with fillRing and analyse one frame with analyseFrame(0), then check the
 * FrameResult (candidates, level, gate flag) along with tracker fields such as confidence and
 * framesAboveGate. Other cases write spectra, the ring or the frame directly to pin down binIndex,
 * peakAt, peakRatio, refineFrequency, whiten and fillFrame one at a time. The last suites run
 * trackBlock hop by hop, comparing a tracker given bad samples with a clean reference, and feed
 * sample rates that make no sense. Every test builds its own tracker, and all but the latency test
 * call prepare before using it.
 */
#include "TrackerTestSupport.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace TrackerTestSupport;
using DSP::Core::PitchCandidate;

// Sample rate for every test that does not pass its own to prepare or to the signal generators.
constexpr double sampleRate = 44100.0;

float semitonesBetween (float a, double b)
{
    return static_cast<float> (12.0 * std::log2 (a / b));
}

// Copies only the first numCandidates entries, so slots beyond the count are never inspected,
// whatever they hold.
std::vector<PitchCandidate> candidatesOf (const PitchTracker::FrameResult& result)
{
    return { result.candidates.begin(), result.candidates.begin() + result.numCandidates };
}

// Overwrites the ring with the signal and analyses a single frame with the same analyseFrame(0)
// call the direct tests use.
PitchTracker::FrameResult analyseSignal (PitchTracker& tracker, const std::vector<float>& signal)
{
    fillRing (tracker, signal);
    return tracker.analyseFrame (0);
}

// Parameters for one tone test. note is checked against candidate.note and converted with noteHz,
// harmonics is passed to TestSignals::tone, and mode is assigned to tracker.mode.
struct ToneCase
{
    int note;
    int harmonics;
    int mode;
};

class TrackerTone : public testing::TestWithParam<ToneCase>
{
};

// The gate must open, the tone's own note must be the first candidate within 0.05 semitones, and
// no candidate may sit exactly one semitone away from it.
TEST_P (TrackerTone, FindsTheNoteFirstWithItsFrequency)
{
    const auto& c = GetParam();
    PitchTracker tracker;
    // Mode is assigned before prepare, the same order every test here uses.
    tracker.mode = c.mode;
    tracker.prepare (sampleRate);

    const auto hz = TestSignals::noteHz (c.note);
    // The tone fills exactly kRingSize samples at amplitude 0.3, so the whole ring holds signal.
    const auto result = analyseSignal (tracker, TestSignals::tone (sampleRate, PitchTracker::kRingSize, hz, 0.3f, c.harmonics));

    ASSERT_TRUE (result.aboveGate);
    ASSERT_GE (result.numCandidates, 1);
    EXPECT_EQ (result.candidates[0].note, c.note);
    // 0.05 semitones is a ratio of 2^(0.05/12) ≈ 1.0029, about 1.3 Hz at 440 Hz.
    EXPECT_NEAR (semitonesBetween (result.candidates[0].hz, hz), 0.0f, 0.05f) << result.candidates[0].hz;

    // Neither neighbour can be found beside the note itself.
    for (const auto& candidate : candidatesOf (result))
        EXPECT_TRUE (candidate.note == c.note || std::abs (candidate.note - c.note) > 1) << candidate.note;
}

// Both sides of the 330 Hz split (note 64 is 329.6 Hz, note 65 349.2 Hz), pure and harmonic tones,
// in every mode.
INSTANTIATE_TEST_SUITE_P (Tracker,
                          TrackerTone,
                          testing::Values (ToneCase { 69, 1, 1 },
                                           ToneCase { 69, 6, 0 },
                                           ToneCase { 69, 6, 2 },
                                           ToneCase { 40, 6, 1 },
                                           ToneCase { 40, 1, 0 },
                                           ToneCase { 45, 6, 2 },
                                           ToneCase { 52, 4, 0 },
                                           ToneCase { 59, 1, 1 },
                                           ToneCase { 63, 6, 1 },
                                           ToneCase { 64, 6, 0 },
                                           ToneCase { 64, 1, 2 },
                                           ToneCase { 65, 6, 0 },
                                           ToneCase { 65, 1, 1 },
                                           ToneCase { 72, 4, 2 },
                                           ToneCase { 79, 6, 1 },
                                           ToneCase { 86, 1, 0 },
                                           ToneCase { 86, 3, 2 }),
                          [] (const auto& testInfo)
                          {
                              // Builds names such as note69_harmonics1_mode1 from letters, digits
                              // and underscores only, which GoogleTest requires of parameter
                              // names.
                              const auto& c = testInfo.param;
                              return "note" + std::to_string (c.note) + "_harmonics" + std::to_string (c.harmonics) + "_mode"
                                     + std::to_string (c.mode);
                          });

// A single pure 440 Hz tone must give exactly one candidate, note 69 within 0.5 Hz, with matched
// still false after this one frame and a confidence above zero.
TEST (Tracker, ToneAt440HzIsNote69CloseTo440)
{
    PitchTracker tracker;
    tracker.prepare (sampleRate);

    const auto result = analyseSignal (tracker, TestSignals::tone (sampleRate, PitchTracker::kRingSize, 440.0, 0.5f));

    ASSERT_EQ (result.numCandidates, 1);
    EXPECT_EQ (result.candidates[0].note, 69);
    EXPECT_NEAR (result.candidates[0].hz, 440.0f, 0.5f);
    EXPECT_FALSE (result.candidates[0].matched);
    EXPECT_GT (tracker.confidence, 0.0f);
}

// The ring is not filled here, so the frame analysed is the one prepare left behind, which this
// test treats as silence.
TEST (Tracker, SilenceIsMinus90DbWithoutCandidatesAndKeepsTheConfidence)
{
    PitchTracker tracker;
    tracker.prepare (sampleRate);
    // Confidence and framesAboveGate are preset to nonzero values so that a closed gate visibly
    // resets the counter and leaves the confidence alone.
    tracker.confidence = 0.42f;
    tracker.framesAboveGate = 7;

    const auto result = tracker.analyseFrame (0);

    EXPECT_EQ (result.levelDb, -90.0f);
    EXPECT_FALSE (result.aboveGate);
    EXPECT_EQ (result.numCandidates, 0);
    EXPECT_EQ (tracker.framesAboveGate, 0);
    EXPECT_EQ (tracker.confidence, 0.42f);
}

// Noise opens the gate but holds no note. With no candidates, the confidence must move 30% of the
// way to zero: 0.5 + (0 − 0.5)·0.3 = 0.35.
TEST (Tracker, AboveTheGateWithoutNotesTheConfidenceMovesThirtyPercentTowardZero)
{
    PitchTracker tracker;
    tracker.prepare (sampleRate);
    tracker.confidence = 0.5f;

    std::vector<float> noise (PitchTracker::kRingSize, 0.0f);
    TestSignals::addNoise (noise, 0.5f, 1234);
    const auto result = analyseSignal (tracker, noise);

    ASSERT_TRUE (result.aboveGate);
    ASSERT_EQ (result.numCandidates, 0);
    // The comparison is exact, so the tracker's smoothing has to round the same way this float
    // expression does.
    EXPECT_EQ (tracker.confidence, 0.5f + (0.0f - 0.5f) * 0.3f);
    EXPECT_EQ (tracker.framesAboveGate, 1);
}

// The sensitivity at which the gate threshold equals the frame's level exactly.
float sensitivityForThreshold (float levelDb)
{
    // Inverts threshold = −20·s − 45 to find a first guess. A level of −55 dB gives s = (−45 +
    // 55)/20 = 0.5.
    auto s = (-45.0f - levelDb) / 20.0f;

    // Float rounding can make the first guess miss the level by an ulp or so, so s is nudged one
    // representable step at a time, at most 64 times.
    for (int i = 0; i < 64; ++i)
    {
        const auto threshold = -20.0f * s - 45.0f;
        if (threshold == levelDb)
            return s;
        // The threshold falls as s rises. A threshold below the level therefore needs a smaller s
        // (step toward −1), and one above needs a larger s (step toward 2).
        s = std::nextafter (s, threshold < levelDb ? -1.0f : 2.0f);
    }

    // ADD_FAILURE records a failure without aborting, and the last s is returned so the caller can
    // go on.
    ADD_FAILURE() << "no sensitivity gives a threshold of " << levelDb;
    return s;
}

// A level equal to the threshold must keep the gate closed, so the gate opens only for levels
// strictly above it.
TEST (Tracker, FrameExactlyAtTheThresholdIsBelowTheGate)
{
    PitchTracker tracker;
    tracker.prepare (sampleRate);
    fillRing (tracker, TestSignals::tone (sampleRate, PitchTracker::kRingSize, 440.0, 0.001f));

    const auto level = tracker.analyseFrame (0).levelDb;
    // Bounding the level between −65 and −45 dB keeps the matching sensitivity between 1 and 0,
    // the range the two ends of the gate correspond to.
    ASSERT_GT (level, -65.0f);
    ASSERT_LT (level, -45.0f);

    tracker.sensitivity = sensitivityForThreshold (level);
    // framesAboveGate is preset to 3 so that its reset to 0 by a closed gate can be seen.
    tracker.framesAboveGate = 3;
    const auto atThreshold = tracker.analyseFrame (0);
    EXPECT_FALSE (atThreshold.aboveGate);
    EXPECT_EQ (atThreshold.numCandidates, 0);
    EXPECT_EQ (tracker.framesAboveGate, 0);

    // The next higher sensitivity lowers the threshold just below the level.
    tracker.sensitivity = std::nextafter (tracker.sensitivity, 2.0f);
    // The ring is unchanged, so this analysis reports the same level bit for bit. Only the lowered
    // threshold lets the gate open.
    const auto justAbove = tracker.analyseFrame (0);
    EXPECT_TRUE (justAbove.aboveGate);
    EXPECT_EQ (tracker.framesAboveGate, 1);
    EXPECT_EQ (justAbove.levelDb, level);
}

TEST (Tracker, GateFollowsTheSensitivity)
{
    // −55 dB: above the −65 dB gate of sensitivity 1, below the −45 dB gate of sensitivity 0.
    PitchTracker tracker;
    tracker.prepare (sampleRate);
    // A sine's peak is √2 times its RMS, so a peak of √2·0.0017783 gives an RMS of 0.0017783 =
    // 10^(−55/20).
    fillRing (tracker, TestSignals::tone (sampleRate, PitchTracker::kRingSize, 440.0, std::sqrt (2.0f) * 0.0017783f));

    tracker.sensitivity = 0.0f;
    EXPECT_FALSE (tracker.analyseFrame (0).aboveGate);
    tracker.sensitivity = 1.0f;
    EXPECT_TRUE (tracker.analyseFrame (0).aboveGate);
}

// Chords span notes 20 to 110 with up to ten voices, and every candidate must still fall in
// 40..86, with never more than kMaxCandidates of them.
TEST (Tracker, RandomChordsYieldAtMostSixCandidatesAllWithin40To86)
{
    // Notes from well below 40 to well above 86, up to ten at once, harmonic and pure.
    std::mt19937 random (20261212);
    // With the fixed seed the mt19937 stream repeats on every run. The distributions' mapping of
    // that stream is left to the standard library.
    std::uniform_int_distribution<int> noteDistribution (20, 110);
    std::uniform_int_distribution<int> countDistribution (1, 10);

    auto maximumFound = 0;

    for (int trial = 0; trial < 24; ++trial)
    {
        PitchTracker tracker;
        // Mode cycles 0, 1, 2, so each mode gets eight of the 24 trials.
        tracker.mode = trial % 3;
        tracker.prepare (sampleRate);

        std::vector<float> signal (PitchTracker::kRingSize, 0.0f);
        // Voice i gets 1 + i % 4 harmonics, so a chord mixes pure tones with tones of up to four
        // harmonics, each at amplitude 0.1.
        const auto notes = countDistribution (random);
        for (int i = 0; i < notes; ++i)
            TestSignals::addTone (signal, sampleRate, TestSignals::noteHz (noteDistribution (random)), 0.1f, 1 + i % 4);

        const auto result = analyseSignal (tracker, signal);

        // ASSERT stops the test at the first result that exceeds the limit, before its candidates
        // are read.
        ASSERT_LE (result.numCandidates, PitchTracker::kMaxCandidates);
        maximumFound = std::max (maximumFound, static_cast<int> (result.numCandidates));

        for (const auto& candidate : candidatesOf (result))
        {
            EXPECT_GE (candidate.note, 40) << "trial " << trial;
            EXPECT_LE (candidate.note, 86) << "trial " << trial;
        }
    }

    // The limit was reached, so the test did exercise it.
    EXPECT_EQ (maximumFound, PitchTracker::kMaxCandidates);
}

// 39 and 87 sit one semitone outside 40..86, the others far outside. Other candidates, such as
// notes fed by overtones, may appear, but never the played note itself.
TEST (Tracker, NotesOutsideTheRangeAreNeverFound)
{
    for (const auto note : { 28, 33, 39, 87, 91, 100 })
    {
        PitchTracker tracker;
        tracker.prepare (sampleRate);
        const auto result = analyseSignal (tracker, TestSignals::tone (sampleRate, PitchTracker::kRingSize, TestSignals::noteHz (note), 0.3f));

        for (const auto& candidate : candidatesOf (result))
            EXPECT_NE (candidate.note, note) << note;
    }
}

// Amplitudes fall 0.3, 0.2, 0.15 from note 45 to note 78, and the candidates must come out in
// exactly that order.
TEST (Tracker, ChordOfUnrelatedNotesFindsEachInDecreasingScore)
{
    PitchTracker tracker;
    tracker.prepare (sampleRate);

    std::vector<float> signal (PitchTracker::kRingSize, 0.0f);
    TestSignals::addTone (signal, sampleRate, TestSignals::noteHz (45), 0.3f, 4);   // long spectrum
    TestSignals::addTone (signal, sampleRate, TestSignals::noteHz (61), 0.2f, 4);
    TestSignals::addTone (signal, sampleRate, TestSignals::noteHz (78), 0.15f, 2);  // short spectrum

    const auto result = analyseSignal (tracker, signal);

    std::vector<int> notes;
    for (const auto& candidate : candidatesOf (result))
        notes.push_back (candidate.note);

    EXPECT_EQ (notes, (std::vector<int> { 45, 61, 78 }));
}

TEST (Tracker, MuchWeakerSecondNoteEndsTheSearch)
{
    // A fifth above A4 at a fifth of its level is found; at a fiftieth of it the search ends after
    // the first note (its score is too small against the first note's and the spectrum's mean).
    for (const auto& [level, expected] : { std::pair { 0.2f, 2 }, std::pair { 0.01f, 1 } })
    {
        PitchTracker tracker;
        tracker.prepare (sampleRate);
        std::vector<float> signal (PitchTracker::kRingSize, 0.0f);
        TestSignals::addTone (signal, sampleRate, 440.0, 0.5f);
        // At level 0.2 the second note (76) has amplitude 0.1, and at level 0.01 it has 0.005,
        // beside 0.5 for A4.
        TestSignals::addTone (signal, sampleRate, TestSignals::noteHz (76), 0.5f * level);

        const auto result = analyseSignal (tracker, signal);
        EXPECT_EQ (result.numCandidates, expected) << level;
        // Whatever follows, A4 must stay the first candidate in both runs.
        EXPECT_EQ (result.candidates[0].note, 69) << level;
    }
}

// binIndex, peakAt, peakRatio and refineFrequency must all read the long spectrum below 330 Hz and
// the short one from 330 Hz up.
TEST (Tracker, FrequencyOperationsUseTheSpectrumOfTheirSideOf330Hz)
{
    PitchTracker tracker;
    tracker.mode = 0;
    tracker.prepare (48000.0);

    // Long spectrum: 48000 / 8192 Hz a bin; short spectrum in mode 0: 48000 / 1024 Hz a bin.
    EXPECT_EQ (tracker.binIndex (329.9f), static_cast<int> (std::nearbyint (329.9f / (48000.0f / 8192.0f))));
    // Worked example: 329.9 Hz is 329.9 / 5.859375 ≈ 56.3, long bin 56. 330 Hz is 330 / 46.875 ≈
    // 7.04, short bin 7.
    EXPECT_EQ (tracker.binIndex (330.0f), static_cast<int> (std::nearbyint (330.0f / (48000.0f / 1024.0f))));

    // Ties go to the even bin: 1.5 and 2.5 bins both round to 2.
    EXPECT_EQ (tracker.binIndex (1.5f * 48000.0f / 8192.0f), 2);
    // std::nearbyint in the default rounding mode rounds halves to even, and binIndex must agree
    // with it.
    EXPECT_EQ (tracker.binIndex (2.5f * 48000.0f / 8192.0f), 2);

    // A peak in each spectrum is seen only from its own side.
    tracker.largeSpectrum[40] = 1.0f;
    // The two peaks go into different spectra at different bins, so a lookup that used the wrong
    // spectrum would return the wrong value.
    tracker.smallSpectrum[10] = 2.0f;
    const auto longBin = [] (float bin) { return bin * 48000.0f / 8192.0f; };
    const auto shortBin = [] (float bin) { return bin * 48000.0f / 1024.0f; };

    // peakAt at bin 41 must still see the value at bin 40, but not from bin 42. It therefore
    // reaches one bin to each side.
    EXPECT_EQ (tracker.peakAt (longBin (40.0f)), 1.0f);
    EXPECT_EQ (tracker.peakAt (longBin (41.0f)), 1.0f);
    EXPECT_EQ (tracker.peakAt (longBin (42.0f)), 0.0f);
    // Bin 10 of the short spectrum is 468.75 Hz at 48 kHz, above the split, so the lookup uses the
    // short spectrum.
    EXPECT_EQ (tracker.peakAt (shortBin (10.0f)), 2.0f);
    // All neighbours are zero, so the expected ratio is the peak divided by a mean of zero plus
    // 1.0e-9.
    EXPECT_FLOAT_EQ (tracker.peakRatio (longBin (40.0f)), 1.0f / 1.0e-9f);
    // With both neighbours zero, refineFrequency must return the bin's centre frequency unchanged
    // on either side of the split.
    EXPECT_FLOAT_EQ (tracker.refineFrequency (longBin (40.0f)), longBin (40.0f));
    EXPECT_FLOAT_EQ (tracker.refineFrequency (shortBin (10.0f)), shortBin (10.0f));
}

TEST (Tracker, PeakRatioNearTheSpectrumEdgesIsFiveOrZero)
{
    PitchTracker tracker;
    tracker.prepare (44100.0);
    const auto width = 44100.0f / 8192.0f;

    // Bin 3 lies too close to bin 0 for neighbours six bins away. With the spectrum empty the
    // ratio there must be 0.
    EXPECT_EQ (tracker.peakRatio (3.0f * width), 0.0f);
    tracker.largeSpectrum[2] = 0.1f;
    // A nonzero value at bin 2, within one bin of both bin 3 and bin 1, makes the near-edge ratio
    // a fixed 5 instead of a computed quotient.
    EXPECT_EQ (tracker.peakRatio (3.0f * width), 5.0f);
    EXPECT_EQ (tracker.peakRatio (1.0f * width), 5.0f);

    // Away from the edges: the peak against the mean of the eight neighbours 3..6 bins away.
    tracker.largeSpectrum[50] = 1.0f;
    // The eight neighbours at distances 3 to 6 all hold 0.25, so their mean is 0.25 and the
    // expected ratio is 1/(0.25 + 1e-9), almost exactly 4.
    for (const auto d : { -6, -5, -4, -3, 3, 4, 5, 6 })
        tracker.largeSpectrum[static_cast<size_t> (50 + d)] = 0.25f;
    EXPECT_FLOAT_EQ (tracker.peakRatio (50.0f * width), 1.0f / (0.25f + 1.0e-9f));
}

TEST (Tracker, RefineFrequencyInterpolatesTheLogPeak)
{
    PitchTracker tracker;
    tracker.prepare (44100.0);
    const auto width = 44100.0f / 8192.0f;

    // A Gaussian peak is a parabola in the log domain: the interpolation finds its centre.
    const auto centre = 50.3f;
    // Bins 45..56 cover more than six bins on each side of the centre, so every neighbour a
    // parabola fit could read is set.
    for (int k = 45; k <= 56; ++k)
        tracker.largeSpectrum[static_cast<size_t> (k)] = std::exp (-0.5f * (static_cast<float> (k) - centre) * (static_cast<float> (k) - centre));

    // Worked example: the logs at bins 49, 50 and 51 are −0.845, −0.045 and −0.245. The parabola
    // offset is 0.5·(−0.845 + 0.245)/(−0.845 + 0.09 − 0.245) = 0.3, giving bin 50.3.
    EXPECT_NEAR (tracker.refineFrequency (50.0f * width) / width, centre, 1.0e-3f);
    // Asked one bin off, it moves to the larger neighbour first.
    EXPECT_NEAR (tracker.refineFrequency (49.0f * width) / width, centre, 1.0e-3f);
}

TEST (Tracker, WhitenSubtractsOneAndAHalfMeansAndFloorsAtZero)
{
    std::vector<float> spectrum { 0.0f, 1.0f, 2.0f, 5.0f, 2.0f };
    // Only the first 4 bins are processed. Their mean is (0+1+2+5)/4 = 2, so 1.5·2 = 3 is
    // subtracted: 5 becomes 2, the rest floor at 0. The fifth bin is left at 2 because it lies
    // past the count.
    const auto mean = PitchTracker::whiten (spectrum.data(), 4);

    // whiten returns the plain mean, not the 1.5-times mean it subtracted.
    EXPECT_EQ (mean, 2.0f);
    EXPECT_EQ (spectrum, (std::vector<float> { 0.0f, 0.0f, 0.0f, 2.0f, 0.0f }));
}

TEST (Tracker, FillFrameWindowsTheNewestSamplesOldestFirst)
{
    PitchTracker tracker;
    tracker.prepare (sampleRate);

    // Wrap the ring so that the newest 1024 samples straddle its end.
    tracker.ringWrite = 100;
    // Sample k, counted from the oldest, holds (k+1)·0.001, so any misordering or wrong start
    // shows up as a wrong value.
    for (int k = 0; k < 1024; ++k)
        tracker.ring[static_cast<size_t> ((100 - 1024 + k + PitchTracker::kRingSize) % PitchTracker::kRingSize)] = static_cast<float> (k + 1) * 0.001f;

    const std::vector<float> window (1024, 0.5f);
    // Prefilling with 9 shows which elements fillFrame writes. Element 2048 must keep the 9.
    tracker.frame.assign (tracker.frame.size(), 9.0f);
    // The returned sum uses the raw samples, not the windowed ones, as the expected sum below
    // shows.
    const auto sumOfSquares = tracker.fillFrame (1024, window);

    auto expected = 0.0f;
    for (int k = 0; k < 1024; ++k)
    {
        const auto x = static_cast<float> (k + 1) * 0.001f;
        expected += x * x;
        EXPECT_EQ (tracker.frame[static_cast<size_t> (k)], x * 0.5f) << k;
    }

    // The comparison is exact, so the sum must be accumulated in float, oldest sample first, as in
    // the loop above.
    EXPECT_EQ (sumOfSquares, expected);
    // The 1024 elements after the windowed samples must be zeroed, filling the first 2048 elements
    // of the frame.
    for (size_t k = 1024; k < 2048; ++k)
        ASSERT_EQ (tracker.frame[k], 0.0f) << k;
    EXPECT_EQ (tracker.frame[2048], 9.0f);
}

TEST (Tracker, HannWindowsAreBuiltForEveryMode)
{
    PitchTracker tracker;
    tracker.prepare (sampleRate);

    // Checks the three small windows, of lengths 1 << kSmallOrders[i].
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& w = tracker.smallWindows[i];
        const auto length = 1u << PitchTracker::kSmallOrders[i];
        ASSERT_EQ (w.size(), length);
        // The window is symmetric Hann: exactly 0 at the start, and only near 0 at the end,
        // because the float cosine of 2π is not exactly 1.
        EXPECT_EQ (w.front(), 0.0f);
        EXPECT_NEAR (w.back(), 0.0f, 1.0e-6f);
        const auto k = length / 3;
        // Exact equality requires the tracker to evaluate the same float expression, including the
        // float constant 6.2831855f for 2π.
        EXPECT_EQ (w[k], 0.5f * (1.0f - std::cos (static_cast<float> (k) * 6.2831855f / static_cast<float> (length - 1))));
    }

    EXPECT_EQ (tracker.largeWindow.size(), 8192u);
    EXPECT_EQ (tracker.frame.size(), 16384u);
    // 2049 and 4097 are one more than half of 4096 and 8192.
    EXPECT_EQ (tracker.smallSpectrum.size(), 2049u);
    EXPECT_EQ (tracker.largeSpectrum.size(), 4097u);
    EXPECT_EQ (tracker.ring.size(), 16384u);
    // prepare must reserve room for at least 256 events.
    EXPECT_GE (tracker.events.capacity(), 256u);
}

TEST (Tracker, LatencyIsOneTwoOrThreeQuarterHopsPastTheFrame)
{
    // prepare is never called here, so latencySamples must depend on mode without needing a
    // prepared tracker.
    PitchTracker tracker;
    const int expected[] = { 1024, 2560, 6144 };

    for (int mode = 0; mode < 3; ++mode)
    {
        tracker.mode = mode;
        EXPECT_EQ (tracker.latencySamples(), expected[mode]);
    }
}

TEST (Tracker, ResetForgetsHistoryButKeepsSizes)
{
    PitchTracker tracker;
    tracker.prepare (sampleRate);
    // A 440 Hz tone tracked in hops of 512 samples must leave slot 69 active, so that reset has
    // state to clear.
    track (tracker, TestSignals::tone (sampleRate, 20000, 440.0, 0.5f), 512);
    ASSERT_TRUE (tracker.slots[69].active);

    // modeChanged is raised by hand so that its clearing by reset can be checked.
    tracker.modeChanged = true;
    tracker.reset();

    EXPECT_EQ (tracker.ringWrite, 0);
    EXPECT_EQ (tracker.hopCount, 0);
    EXPECT_EQ (tracker.framesAboveGate, 0);
    EXPECT_FALSE (tracker.modeChanged);
    EXPECT_EQ (tracker.confidence, 0.0f);
    EXPECT_FALSE (tracker.slots[69].active);
    EXPECT_EQ (tracker.slots[69].trackedHz, 0.0f);
    // Buffers keep their prepared sizes while their contents are zeroed, so the tracker needs no
    // second prepare after reset.
    EXPECT_EQ (tracker.ring.size(), 16384u);
    EXPECT_TRUE (std::all_of (tracker.ring.begin(), tracker.ring.end(), [] (float x) { return x == 0.0f; }));
    EXPECT_TRUE (std::all_of (tracker.largeSpectrum.begin(), tracker.largeSpectrum.end(), [] (float x) { return x == 0.0f; }));
}

// --- Sample rates and hostile input -------------------------------------------------------------

class TrackerSampleRate : public testing::TestWithParam<double>
{
};

TEST_P (TrackerSampleRate, FindsLowMiddleAndHighNotesInEveryModeWithinTheSpectra)
{
    // The long spectrum's bins are 1 Hz wide at 8 kHz and 47 Hz at 384 kHz; the harmonics that
    // reach Nyquist at 8 kHz are left out. The sanitizer build checks every index on the way.
    const auto rate = GetParam();
    // At 384 kHz E2 lies under the long spectrum's second bin, where the interpolation is coarse.
    const auto tolerance = rate > 200000.0 ? 0.45f : 0.06f;

    // Notes 40, 57 and 86 are about 82.4, 220 and 1174.7 Hz. The first two use the long spectrum
    // and the last the short one.
    for (int mode = 0; mode < 3; ++mode)
    {
        for (const auto note : { 40, 57, 86 })
        {
            PitchTracker tracker;
            tracker.mode = mode;
            tracker.prepare (rate);

            const auto hz = TestSignals::noteHz (note);
            const auto result = analyseSignal (tracker, TestSignals::tone (rate, PitchTracker::kRingSize, hz, 0.3f, 6));

            ASSERT_GE (result.numCandidates, 1) << "mode " << mode << ", note " << note;
            EXPECT_EQ (result.candidates[0].note, note) << "mode " << mode;
            // 0.45 semitones allows about 2.6% of frequency error at 192 kHz and above, against
            // about 0.35% at other rates.
            EXPECT_NEAR (semitonesBetween (result.candidates[0].hz, hz), 0.0f, tolerance) << "mode " << mode << ", note " << note;

            for (const auto& candidate : candidatesOf (result))
            {
                EXPECT_GE (candidate.note, 40);
                EXPECT_LE (candidate.note, 86);
            }
        }
    }
}

// static_cast<int> truncates, which loses nothing because every rate listed is a whole number,
// giving names such as 44100Hz.
INSTANTIATE_TEST_SUITE_P (Tracker,
                          TrackerSampleRate,
                          testing::Values (8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0),
                          [] (const auto& testInfo) { return std::to_string (static_cast<int> (testInfo.param)) + "Hz"; });

// One kind of unusable sample: name becomes part of the test name and value is written into the
// signal.
struct BadSampleCase
{
    const char* name;
    float value;
};

class TrackerBadSamples : public testing::TestWithParam<std::tuple<BadSampleCase, int>>
{
};

TEST_P (TrackerBadSamples, DisturbOnlyTheFramesThatHoldThemAndNeverReachTheResults)
{
    // A steady A3 with harmonics, with a few unusable samples in the middle, beside the same tone
    // without them. Once the last bad sample has left the long frame, both trackers analyse the
    // same samples and must agree bit for bit: nothing of the bad samples is kept.
    const auto& [bad, mode] = GetParam();
    // Five bad samples, 37 apart, start at sample 30000, so the last one is at 30148.
    constexpr size_t length = 90000;
    constexpr size_t burst = 30000;
    const auto clean = TestSignals::tone (sampleRate, length, TestSignals::noteHz (57), 0.3f, 4);
    auto dirty = clean;
    for (size_t k = 0; k < 5; ++k)
        dirty[burst + 37 * k] = bad.value;
    const auto lastBad = burst + 37 * 4;

    PitchTracker reference;
    PitchTracker tracker;
    for (auto* t : { &reference, &tracker })
    {
        t->mode = mode;
        t->prepare (sampleRate);
    }

    // Each block is a quarter of frameLength. The final block is shorter when 90000 is not a
    // multiple of the hop.
    const auto hop = static_cast<size_t> (tracker.frameLength() / 4);
    for (size_t start = 0; start < length; start += hop)
    {
        const auto n = static_cast<int32_t> (std::min (hop, length - start));
        reference.trackBlock (clean.data() + start, n);
        tracker.trackBlock (dirty.data() + start, n);

        // Written as a conjunction so that a NaN confidence fails: every comparison with NaN is
        // false.
        ASSERT_TRUE (tracker.confidence >= 0.0f && tracker.confidence <= 1.0f) << start;
        // Every event held after each block, even while bad samples sit inside frames, needs a
        // note in 40..86 and finite velocity and bend.
        for (const auto& e : tracker.events)
        {
            ASSERT_TRUE (e.note >= 40 && e.note <= 86) << start;
            ASSERT_TRUE (std::isfinite (e.velocity) && std::isfinite (e.bendSemitones)) << start;
        }

        // Compared only once the block's end lies more than kLargeSize samples past the last bad
        // sample.
        if (start + static_cast<size_t> (n) > lastBad + PitchTracker::kLargeSize)
        {
            // Exact equality of means, maximum and whole spectra leaves no room for leftover
            // infinities. A NaN never equals itself, so any NaN left behind would fail too.
            ASSERT_EQ (tracker.meanSmall, reference.meanSmall) << start;
            ASSERT_EQ (tracker.meanLarge, reference.meanLarge) << start;
            ASSERT_EQ (tracker.maxAll, reference.maxAll) << start;
            ASSERT_EQ (tracker.smallSpectrum, reference.smallSpectrum) << start;
            ASSERT_EQ (tracker.largeSpectrum, reference.largeSpectrum) << start;
        }
    }

    // The note sounds again and the confidence has caught up with the undisturbed one.
    EXPECT_TRUE (reference.slots[57].active);
    EXPECT_TRUE (tracker.slots[57].active);
    // Unlike the spectra, confidence is carried from frame to frame, so it is only required to
    // come within 1e-4 of the reference.
    EXPECT_NEAR (tracker.confidence, reference.confidence, 1.0e-4f);
}

// Five bad values times three modes make 15 cases. 1e20 squared is 1e40, beyond the float maximum
// of about 3.4e38, so the square of that sample overflows.
INSTANTIATE_TEST_SUITE_P (Tracker,
                          TrackerBadSamples,
                          testing::Combine (testing::Values (BadSampleCase { "nan", std::numeric_limits<float>::quiet_NaN() },
                                                             BadSampleCase { "plusInfinity", std::numeric_limits<float>::infinity() },
                                                             BadSampleCase { "minusInfinity", -std::numeric_limits<float>::infinity() },
                                                             BadSampleCase { "largestFloat", std::numeric_limits<float>::max() },
                                                             BadSampleCase { "squareOverflows", 1.0e20f }),
                                            testing::Values (0, 1, 2)),
                          [] (const auto& testInfo)
                          { return std::string (std::get<0> (testInfo.param).name) + "_mode" + std::to_string (std::get<1> (testInfo.param)); });

// Every one of these rates must leave bins computable and give neither events nor confidence.
TEST (Tracker, SampleRateThatMakesNoSenseFindsNothingAndKeepsEveryBinComputable)
{
    // A host may announce any rate. Bin quotients then become infinite, NaN or too large for an
    // integer; a bin and its neighbours up to six away must still be ordinary integers (never the
    // result of an overflowing conversion), and nothing may be found.
    for (const auto rate : { 0.0, -44100.0, 1.0e-3, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        for (int mode = 0; mode < 3; ++mode)
        {
            PitchTracker tracker;
            tracker.mode = mode;
            tracker.prepare (rate);

            for (const auto hz : { 82.4f, 329.9f, 330.0f, 1174.7f, 9397.3f })
            {
                // Widening to int64 keeps the ±6 arithmetic in this test from overflowing, so the
                // checks test only binIndex's own result.
                const auto b = static_cast<int64_t> (tracker.binIndex (hz));
                EXPECT_GT (b - 6, std::numeric_limits<int32_t>::min()) << rate << " Hz, " << hz;
                EXPECT_LT (b + 6, std::numeric_limits<int32_t>::max()) << rate << " Hz, " << hz;
            }

            // The tone is generated at 44100 Hz whatever rate the tracker was prepared with, and
            // tracked in hops of 512 samples.
            const auto events = track (tracker, TestSignals::tone (44100.0, 20000, 220.0, 0.3f, 4), 512);
            EXPECT_TRUE (events.empty()) << rate;
            // After prepare at a meaningless rate, tracking real signal must still leave the
            // confidence exactly 0.
            EXPECT_EQ (tracker.confidence, 0.0f) << rate;
        }
    }
}
} // namespace
