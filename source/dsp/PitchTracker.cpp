/*
 * Turns mono audio into note starts, pitch bends and note ends. trackBlock copies samples into a
 * power-of-two ring and runs analyseFrame every quarter of the current mode's frame length. Each
 * frame windows the newest samples into a whitened short spectrum and a long spectrum, then
 * greedily picks up to six notes by harmonic score, removing each picked note's harmonics before
 * the next search. After every frame the note tracker steps run in a fixed order: matchCandidates
 * follows sounding notes and sends bends, detectOnsets starts notes after enough frames, and
 * decayNotes ends notes that were missed twice. prepare must run before any block, because it
 * builds the transforms, work vectors and per-mode harmonic bin table that analysis reads.
 */
#include "PitchTracker.h"

#include "Rounding.h"
#include "SpectrumKernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace DSP::Core
{
namespace
{
// kRingSize is a power of two, so masking with it wraps an index: (16380 + 8) & ringMask is 4.
constexpr int32_t ringMask = PitchTracker::kRingSize - 1;
// The long spectrum's last bin: a real transform of 8192 samples gives bins 0..4096.
constexpr int32_t largeLast = PitchTracker::kLargeSize / 2;
// Frequencies below this split are read from the long spectrum, whose bins are narrower;
// frequencies at or above it are read from the short spectrum.
constexpr float lowSpectrumSplitHz = 330.0f;

// A host may announce a sample rate of 0 or a negative, tiny or NaN one, which makes bin quotients
// infinite, NaN or too large for an integer: the limit keeps a bin and its neighbours computable;
// such bins lie outside every spectrum and read nothing. Real quotients are far inside it.
int32_t nearest (float x) noexcept
{
    return nearestEven (x, 1.0e9f);
}

// The interval from b up to a in semitones, and its size.
float semitones (float a, float b) noexcept
{
    // Both frequencies are floored at 1e-6, so the log never sees 0 or a negative: semitones (880,
    // 440) is 12 and semitones (440, 880) is −12.
    return 12.0f * std::log2 (std::max (a, 1.0e-6f) / std::max (b, 1.0e-6f));
}

float semitoneDistance (float a, float b) noexcept
{
    return std::abs (semitones (a, b));
}

// Builds a symmetric Hann window whose first and last points are 0, since the cosine spans length
// − 1 steps; length must be at least 2 or the denominator is 0, and every length used here is 1024
// or more.
void fillHannWindow (std::vector<float>& window, int32_t length)
{
    window.resize (static_cast<size_t> (length));
    const auto denominator = static_cast<float> (length - 1);

    for (int32_t k = 0; k < length; ++k)
        window[static_cast<size_t> (k)] = 0.5f * (1.0f - std::cos (static_cast<float> (k) * 6.2831855f / denominator));
}

// Equal-tempered frequencies of notes 0..127, built once at static initialisation so that
// nominalFrequency is a lookup: note 69 is 440 Hz and note 81 is 880 Hz.
const std::array<float, 128> nominalTable = []
{
    std::array<float, 128> table {};
    for (int32_t note = 0; note < 128; ++note)
        table[static_cast<size_t> (note)] = 440.0f * std::pow (2.0f, static_cast<float> (note - 69) / 12.0f);
    return table;
}();

// Multiplies bins centre − 2 .. centre + 2 (those within 0..last) by gain.
void attenuate (std::vector<float>& spectrum, int32_t last, int32_t centre, float gain) noexcept
{
    // Bins near the edges are clipped to the range: centre 1 touches only bins 0..3.
    for (auto i = std::max (centre - 2, 0); i <= std::min (centre + 2, last); ++i)
        spectrum[static_cast<size_t> (i)] *= gain;
}
} // namespace

float PitchTracker::nominalFrequency (int32_t note) noexcept
{
    // Notes outside 0..127 are clamped, so note −5 reads note 0's frequency instead of reading
    // outside the table.
    return nominalTable[static_cast<size_t> (std::clamp (note, 0, 127))];
}

void PitchTracker::prepare (double newSampleRate, int32_t maxBlockLength)
{
    // A reserve that fails changes nothing, and a larger room changes nothing the tracker does.
    events.reserve (static_cast<size_t> (std::max (kReservedEvents, maxEventsIn (maxBlockLength))));

    // The transforms, windows and work vectors depend on their lengths alone: the first prepare
    // builds them, aside, so that a failure leaves the tracker as it was; later ones keep them (and
    // so never plan a transform again, where FFTW ends the program when memory runs out).
    if (largeFft == nullptr)
    {
        // Everything is built into locals and swapped in only after the last allocation succeeds,
        // so an exception from any make or resize leaves the members untouched.
        std::array<std::unique_ptr<juce::dsp::FFT>, 3> newSmallFfts;
        std::array<std::vector<float>, 3> newSmallWindows;

        for (size_t i = 0; i < newSmallFfts.size(); ++i)
        {
            newSmallFfts[i] = fftPlanner.make (kSmallOrders[i]);
            // Each mode's window matches its frame length: 1024, 2048 or 4096 points.
            fillHannWindow (newSmallWindows[i], 1 << kSmallOrders[i]);
        }

        auto newLargeFft = fftPlanner.make (kLargeOrder);
        std::vector<float> newLargeWindow;
        fillHannWindow (newLargeWindow, kLargeSize);

        // Twice the long size, because the real-only transform works in place and writes
        // interleaved complex bins into twice its length.
        std::vector<float> newFrame (2 * kLargeSize);
        // Sized for the Accurate mode's 4096-point transform (2049 bins), so one vector serves all
        // three modes.
        std::vector<float> newSmallSpectrum ((1 << kSmallOrders[2]) / 2 + 1);
        std::vector<float> newLargeSpectrum (largeLast + 1);
        std::vector<float> newRing (kRingSize);

        smallFfts.swap (newSmallFfts);
        smallWindows.swap (newSmallWindows);
        largeFft.swap (newLargeFft);
        largeWindow.swap (newLargeWindow);
        frame.swap (newFrame);
        smallSpectrum.swap (newSmallSpectrum);
        largeSpectrum.swap (newLargeSpectrum);
        ring.swap (newRing);
    }

    // The rate must be set before locateHarmonics, which derives every bin width from it; reset
    // then clears the ring, the spectra and the note table.
    sampleRate = newSampleRate;
    std::fill (frame.begin(), frame.end(), 0.0f);
    locateHarmonics();
    reset();
}

int32_t PitchTracker::maxEventsIn (int32_t numSamples) noexcept
{
    // A frame every hop, the Fast mode's being the shortest; the first may come at the block's first
    // sample (after a change to a shorter hop the count may already have passed it).
    constexpr int32_t shortestHop = (1 << kSmallOrders[0]) / 4;
    // For 512 samples: 512 / 256 + 1 = 3 frames, each with up to 2 × 6 + 47 = 59 events, plus 47
    // mode-change note-offs, gives 224.
    const auto frames = std::max (numSamples, 0) / shortestHop + 1;

    // A frame bends and starts at most one note per candidate and ends at most every note; a change
    // of mode ends every note once more, at the block's start.
    return frames * (2 * kMaxCandidates + kNumNotes) + kNumNotes;
}

// Fills noteBins for every mode and for notes 40..86. Each entry holds how many harmonics lie
// below Nyquist and the bins of all eight harmonics in both spectra; bins above Nyquist are still
// computed, but scoring never reaches them because it stops at the harmonics count.
void PitchTracker::locateHarmonics()
{
    for (int32_t forMode = 0; forMode < 3; ++forMode)
    {
        const auto shortBins = shortSpectrum (forMode);
        const auto longBins = longSpectrum();

        for (auto note = kLowestNote; note <= kHighestNote; ++note)
        {
            auto& located = noteBins[static_cast<size_t> (forMode)][static_cast<size_t> (note - kLowestNote)];
            const auto f0 = nominalFrequency (note);
            located.harmonics = harmonicsBelowNyquist (f0);

            for (int32_t l = 1; l <= kMaxHarmonics; ++l)
            {
                const auto hz = static_cast<float> (l) * f0;
                auto& harmonic = located.bins[static_cast<size_t> (l - 1)];
                // Uses the same test as spectrumFor: harmonics 1..4 of note 40 (82.4 Hz up to
                // 329.6 Hz) use the long spectrum, and its fifth (412 Hz) uses the short one.
                harmonic.inShortSpectrum = ! (hz < lowSpectrumSplitHz);
                harmonic.shortBin = shortBins.binOf (hz);
                harmonic.longBin = longBins.binOf (hz);
                harmonic.own = harmonic.inShortSpectrum ? harmonic.shortBin : harmonic.longBin;
            }
        }
    }
}

void PitchTracker::reset() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    std::fill (smallSpectrum.begin(), smallSpectrum.end(), 0.0f);
    std::fill (largeSpectrum.begin(), largeSpectrum.end(), 0.0f);
    ringWrite = 0;
    hopCount = 0;
    framesAboveGate = 0;
    // A pending mode change is dropped as well, since the note table it would end is cleared
    // below.
    modeChanged = false;
    confidence = 0.0f;
    slots.fill (NoteSlot {});
}

// Gives 1024, 2048 or 4096 for mode 0, 1 or 2; mode must be in 0..2 because it indexes
// kSmallOrders.
int32_t PitchTracker::frameLength() const noexcept
{
    return 1 << kSmallOrders[mode];
}

int32_t PitchTracker::latencySamples() const noexcept
{
    // In Normal mode n = 2048, so the latency is 2048 + 1 × 512 = 2560 samples; Fast gives 1024
    // and Accurate gives 4096 + 2 × 1024 = 6144.
    const auto n = frameLength();
    return n + mode * (n / 4);
}

void PitchTracker::trackBlock (const float* mono, int32_t numSamples)
{
    // The list holds only this block's events, with offsets relative to the block's start.
    events.clear();

    if (modeChanged && numSamples > 0)
        endNotesForModeChange();

    // A hop is a quarter of the frame, so consecutive frames overlap by three quarters; in Normal
    // mode a hop is 512 samples.
    const auto hop = frameLength() / 4;

    // The samples go into the ring in runs that end at a completed hop or at the ring's end. After
    // a change to a shorter hop the count may already have passed it: the next sample completes it.
    for (int32_t i = 0; i < numSamples;)
    {
        // The run is at least 1 even when hopCount already exceeds hop, and it never crosses the
        // ring's end, so one copy is enough. With hop 512, hopCount 500, ringWrite 16380 and 100
        // samples left, the run is min (100, 12, 4) = 4.
        const auto run = std::min ({ numSamples - i, std::max (hop - hopCount, 1), kRingSize - ringWrite });
        std::copy (mono + i, mono + i + run, ring.begin() + ringWrite);
        ringWrite = (ringWrite + run) & ringMask;
        hopCount += run;
        i += run;

        if (hopCount >= hop)
        {
            hopCount = 0;
            // The frame is stamped with the last sample of the completed hop, the newest sample it
            // analyses.
            analyseFrame (i - 1);
        }
    }
}

// Sends a note-off at offset 0 for each sounding note and clears every slot, so pending onsets and
// match state are forgotten as well.
void PitchTracker::endNotesForModeChange()
{
    for (auto note = kLowestNote; note <= kHighestNote; ++note)
    {
        auto& slot = slots[static_cast<size_t> (note)];

        if (slot.active)
            events.push_back ({ NoteEvent::noteOff, note, 0.0f, 0.0f, 0 });

        slot = NoteSlot {};
    }

    modeChanged = false;
}

// --- Analysis -----------------------------------------------------------------------------------

int32_t PitchTracker::Spectrum::binOf (float hz) const noexcept
{
    // At 44100 Hz with 2048 points a bin is about 21.5 Hz wide, so 440 Hz gives 20.43, which
    // rounds to bin 20.
    return nearest (hz / binWidth);
}

float PitchTracker::Spectrum::peakAt (int32_t b) const noexcept
{
    auto peak = 0.0f;

    // The largest of bins b − 1..b + 1 that lie inside 0..last; it is 0 when none of them do.
    for (auto i = std::max (b - 1, 0); i <= std::min (b + 1, last); ++i)
        peak = std::max (peak, bins[i]);

    return peak;
}

float PitchTracker::Spectrum::peakRatio (int32_t b) const noexcept
{
    const auto peak = peakAt (b);

    // Within 3 bins of either end there is no room for the neighbours 3..6 bins away, so any
    // nonzero peak gets a fixed ratio of 5, which passes both thresholds used (1.5 and 5).
    if (b <= 3 || b >= last - 3)
        return peak > 0.0f ? 5.0f : 0.0f;

    auto sum = 0.0f;
    auto count = 0;

    for (const auto d : { -6, -5, -4, -3, 3, 4, 5, 6 })
    {
        const auto i = b + d;

        if (i >= 0 && i <= last)
        {
            sum += bins[i];
            ++count;
        }
    }

    // The noise level is the mean of the bins 3 to 6 away on each side, skipping the immediate
    // neighbours that belong to the peak; the tiny offset keeps the ratio finite over an all-zero
    // neighbourhood.
    const auto noise = count > 0 ? sum / static_cast<float> (count) : 0.0f;
    return peak / (noise + 1.0e-9f);
}

float PitchTracker::Spectrum::refineFrequency (int32_t b) const noexcept
{
    // c starts at b kept inside 1..last − 1, so that c − 1 and c + 1 are valid, then moves to the
    // largest bin near b within that range.
    auto c = b <= 0 ? 1 : std::min (b, last - 1);

    for (auto i = b - 1; i <= b + 1; ++i)
        if (i >= 1 && i <= last - 1 && bins[i] > bins[c])
            c = i;

    const auto lm = std::log (bins[c - 1] + 1.0e-12f);
    const auto l0 = std::log (bins[c] + 1.0e-12f);
    const auto lp = std::log (bins[c + 1] + 1.0e-12f);
    // This is parabolic interpolation on log magnitudes, with the vertex offset clamped to half a
    // bin. For lm = 0, l0 = 1 and lp = 0.5, d is −1.5 and delta is (−0.5 × 0.5) / −1.5 ≈ 0.167, so
    // the peak lies a sixth of a bin above c.
    const auto d = (lm - 2.0f * l0) + lp;
    const auto delta = std::abs (d) > 1.0e-9f ? std::clamp (((lm - lp) * 0.5f) / d, -0.5f, 0.5f) : 0.0f;

    return (static_cast<float> (c) + delta) * binWidth;
}

PitchTracker::Spectrum PitchTracker::shortSpectrum (int32_t forMode) const noexcept
{
    const auto n = 1 << kSmallOrders[forMode];
    // The view covers bins 0..n/2 of smallSpectrum, whose storage is sized for the largest mode,
    // with a bin width of sampleRate / n.
    return { smallSpectrum.data(), n / 2, static_cast<float> (sampleRate) / static_cast<float> (n) };
}

PitchTracker::Spectrum PitchTracker::shortSpectrum() const noexcept
{
    return shortSpectrum (mode);
}

PitchTracker::Spectrum PitchTracker::longSpectrum() const noexcept
{
    // The bin width is sampleRate × (1/8192): about 5.38 Hz at 44100 Hz, four times finer than
    // Normal mode's short bins.
    return { largeSpectrum.data(), largeLast, static_cast<float> (sampleRate) * (1.0f / static_cast<float> (kLargeSize)) };
}

PitchTracker::Spectrum PitchTracker::spectrumFor (float hz) const noexcept
{
    return hz < lowSpectrumSplitHz ? longSpectrum() : shortSpectrum();
}

int32_t PitchTracker::binIndex (float hz) const noexcept
{
    return spectrumFor (hz).binOf (hz);
}

float PitchTracker::peakAt (float hz) const noexcept
{
    const auto s = spectrumFor (hz);
    return s.peakAt (s.binOf (hz));
}

float PitchTracker::peakRatio (float hz) const noexcept
{
    const auto s = spectrumFor (hz);
    return s.peakRatio (s.binOf (hz));
}

float PitchTracker::refineFrequency (float hz) const noexcept
{
    const auto s = spectrumFor (hz);
    return s.refineFrequency (s.binOf (hz));
}

PitchTracker::NewestSamples PitchTracker::newestSamples (int32_t length) const noexcept
{
    // They lie in at most two runs of the ring: up to its end, then from its start.
    const auto start = (ringWrite - length) & ringMask;
    // For ringWrite 100 and length 2048, start is (100 − 2048) & 16383 = 14436, so 1948 samples
    // run until the ring's end and the other 100 come from index 0.
    return { ring.data() + start, std::min (length, kRingSize - start) };
}

void PitchTracker::windowNewest (int32_t length, const float* window) noexcept
{
    const auto newest = newestSamples (length);
    const auto first = newest.untilRingEnd;
    SpectrumKernels::kernels().multiply (newest.first, window, frame.data(), first);
    // The second run starts at the ring's beginning and takes the window from where the first run
    // stopped; its length is 0 when all samples fit before the ring's end.
    SpectrumKernels::kernels().multiply (ring.data(), window + first, frame.data() + first, length - first);
}

float PitchTracker::fillFrame (int32_t length, const std::vector<float>& window) noexcept
{
    const auto& kernels = SpectrumKernels::kernels();
    const auto newest = newestSamples (length);
    const auto first = newest.untilRingEnd;
    // The second call continues from the first call's total, so the sum covers all `length`
    // samples across both pieces.
    const auto sumOfSquares = kernels.windowedSumOfSquares (newest.first, window.data(), frame.data(), first, 0.0f);

    // These zeros pad the short frame to twice its length, the size the real-only transform works
    // in.
    std::fill (frame.begin() + length, frame.begin() + 2 * length, 0.0f);
    return kernels.windowedSumOfSquares (ring.data(), window.data() + first, frame.data() + first, length - first, sumOfSquares);
}

float PitchTracker::whiten (float* spectrum, int32_t last) noexcept
{
    auto largest = 0.0f;
    return whiten (spectrum, last, largest);
}

float PitchTracker::whiten (float* spectrum, int32_t last, float& largest) noexcept
{
    const auto& kernels = SpectrumKernels::kernels();
    // The sum is taken in order and in double precision, so the mean comes out the same on every
    // host.
    const auto sum = kernels.sumInOrder (spectrum, last + 1);
    const auto mean = static_cast<float> (sum / static_cast<double> (last + 1));
    largest = kernels.subtractFloor (spectrum, last + 1, 1.5f * mean, largest);
    return mean;
}

PitchTracker::FrameResult PitchTracker::analyseFrame (int32_t sampleOffset)
{
    FrameResult result;

    const auto n = frameLength();
    const auto sumOfSquares = fillFrame (n, smallWindows[static_cast<size_t> (mode)]);
    // The RMS of the n newest samples in dB, floored at −90 dB, so silence gives −90.
    const auto rms = std::sqrt (sumOfSquares / static_cast<float> (n));
    result.levelDb = rms > 0.0f ? std::max (20.0f * std::log10 (rms), -90.0f) : -90.0f;

    // Sensitivity 0.5 puts the gate at −55 dB; sensitivity 0 raises it to −45 dB and sensitivity 1
    // lowers it to −65 dB.
    const auto threshold = -20.0f * sensitivity - 45.0f;
    result.aboveGate = result.levelDb > threshold;

    if (result.aboveGate)
    {
        // Capped at 1000 so the count cannot overflow; the code only reads whether it has reached
        // 4.
        framesAboveGate = std::min (framesAboveGate + 1, 1000);
        result.numCandidates = findCandidates (result.candidates);
    }
    else
    {
        framesAboveGate = 0;
    }

    // Matching runs even below the gate, with no candidates, so that decayNotes then counts a miss
    // for every sounding note.
    matchCandidates (result.candidates.data(), result.numCandidates, sampleOffset);

    // Onsets need four consecutive frames above the gate: before that, frames can only continue
    // notes, not start them.
    if (framesAboveGate >= 4)
        detectOnsets (result.candidates.data(), result.numCandidates, result.levelDb, sampleOffset);

    decayNotes (sampleOffset);
    return result;
}

int32_t PitchTracker::findCandidates (std::array<PitchCandidate, kMaxCandidates>& found) noexcept
{
    const auto n = frameLength();
    const auto smallLast = n / 2;

    // The transforms leave bins 0..size/2 in the frame as complex pairs: only those are read. The
    // long frame needs no zeros after its samples, as the transform reads only its own size.
    smallFfts[static_cast<size_t> (mode)]->performRealOnlyForwardTransform (frame.data(), true);
    // Magnitudes are scaled by 2/n, which is 1/1024 for n = 2048.
    SpectrumKernels::kernels().scaledMagnitudes (frame.data(), 2.0f / static_cast<float> (n), smallSpectrum.data(), smallLast + 1);
    // maxAll collects the largest whitened bin of both spectra: the short pass sets it first, then
    // the long pass can raise it.
    maxAll = 0.0f;
    meanSmall = whiten (smallSpectrum.data(), smallLast, maxAll);

    windowNewest (kLargeSize, largeWindow.data());
    largeFft->performRealOnlyForwardTransform (frame.data(), true);
    // 1/4096 equals 2/8192, the same scaling the short spectrum gets.
    SpectrumKernels::kernels().scaledMagnitudes (frame.data(), 1.0f / 4096.0f, largeSpectrum.data(), largeLast + 1);
    meanLarge = whiten (largeSpectrum.data(), largeLast, maxAll);

    // Sensitivity 0.5 gives a factor of 9; a note needs a score of at least its spectrum's mean
    // times this factor.
    scoreFactor = -10.0f * sensitivity + 14.0f;
    // A note whose fundamental peaks under 5% of the loudest whitened bin is never scored.
    const auto peakGate = 0.05f * maxAll;

    const auto shortBins = shortSpectrum();
    const auto longBins = longSpectrum();
    const auto spectrumOf = [&] (const HarmonicBins& harmonic) -> const Spectrum& { return harmonic.inShortSpectrum ? shortBins : longBins; };
    const auto& notes = noteBins[static_cast<size_t> (mode)];

    // The note test past the peak gate: the fundamental stands out (peak ratio above 1.5), and it
    // is strong or at least one more of harmonics 1..8 stands out too.
    const auto passesNoteTest = [&] (const NoteBins& note, float peak)
    {
        const auto& fundamental = note.bins[0];
        const auto r0 = spectrumOf (fundamental).peakRatio (fundamental.own);

        if (! (r0 > 1.5f))
            return false;

        if (r0 >= 5.0f || peak >= 0.5f * maxAll)
            return true;

        // The loop starts at the fundamental, which has already passed, so one more harmonic with
        // a ratio above 1.5 brings the count to 2.
        auto support = 0;
        for (auto l = 0; l < note.harmonics && support < 2; ++l)
        {
            const auto& harmonic = note.bins[static_cast<size_t> (l)];
            support += spectrumOf (harmonic).peakRatio (harmonic.own) > 1.5f ? 1 : 0;
        }
        return support >= 2;
    };

    const auto scoreOf = [&] (const NoteBins& note)
    {
        // Dividing by 1, 2, 4 or 8 is multiplying by its exact reciprocal: the same rounding.
        static constexpr float reciprocals[kMaxHarmonics] = { 1.0f, 0.5f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.125f };

        // The score sums each harmonic's height divided by its number, so the fundamental weighs
        // most: heights 1, 1 and 1 give 1 + 0.5 + 0.333.
        auto score = 0.0f;
        for (auto l = 1; l <= note.harmonics; ++l)
        {
            const auto& harmonic = note.bins[static_cast<size_t> (l - 1)];
            const auto& s = spectrumOf (harmonic);
            const auto b = harmonic.own;
            auto height = 0.0f;

            // Neighbouring bins count at half height, so a harmonic falling between two bins still
            // scores; the first branch is the common case, with all three bins in range.
            if (b >= 1 && b + 1 <= s.last)
            {
                height = std::max (height, 0.5f * s.bins[b - 1]);
                height = std::max (height, s.bins[b]);
                height = std::max (height, 0.5f * s.bins[b + 1]);
            }
            else
            {
                if (b - 1 >= 0 && b - 1 <= s.last)
                    height = std::max (height, 0.5f * s.bins[b - 1]);
                if (b >= 0 && b <= s.last)
                    height = std::max (height, s.bins[b]);
                if (b + 1 >= 0 && b + 1 <= s.last)
                    height = std::max (height, 0.5f * s.bins[b + 1]);
            }

            const auto reciprocal = reciprocals[l - 1];
            score += reciprocal > 0.0f ? height * reciprocal : height / static_cast<float> (l);
        }
        return score;
    };

    // The search looks at the notes in order of an upper bound of their scores, and stops where
    // no bound can beat the best note found. Each bound is a note's score in an earlier round: the
    // harmonic removal only ever scales bins down, so scores only fall, and a note below the peak
    // gate stays below it. The best note is the one the plain scan finds: the highest score, the
    // lowest note among equal ones, and never a score of 0.
    std::array<float, kNumNotes> bounds;
    // Infinite bounds make the first round score every note that passes the peak gate, until the
    // break below.
    bounds.fill (std::numeric_limits<float>::infinity());
    std::array<bool, kNumNotes> belowGate {};
    std::array<int32_t, kNumNotes> order {};

    std::array<bool, 128> taken {};
    int32_t count = 0;
    auto confidenceSum = 0.0f;
    auto firstScore = 0.0f;

    while (count < kMaxCandidates)
    {
        auto candidates = 0;
        // A note one semitone from a taken note is skipped, so one peak cannot yield two adjacent
        // notes.
        for (auto j = kLowestNote; j <= kHighestNote; ++j)
            if (! belowGate[static_cast<size_t> (j - kLowestNote)]
                && ! (taken[static_cast<size_t> (j - 1)] || taken[static_cast<size_t> (j)] || taken[static_cast<size_t> (j + 1)]))
                order[static_cast<size_t> (candidates++)] = j - kLowestNote;

        // Sorted by falling bound, with the lower note first on equal bounds, so that ties resolve
        // as the plain scan would resolve them.
        std::sort (order.begin(), order.begin() + candidates, [&] (int32_t a, int32_t b)
                   { return bounds[static_cast<size_t> (a)] > bounds[static_cast<size_t> (b)] || (bounds[static_cast<size_t> (a)] == bounds[static_cast<size_t> (b)] && a < b); });

        auto best = -1;
        auto bestScore = 0.0f;
        auto bestHz = 0.0f;
        const auto beatsBest = [&] (float score, int32_t j) { return score > bestScore || (score == bestScore && best >= 0 && j < best); };

        for (auto i = 0; i < candidates; ++i)
        {
            const auto k = static_cast<size_t> (order[static_cast<size_t> (i)]);
            const auto j = static_cast<int32_t> (k) + kLowestNote;

            // Because the bounds are sorted, no later note can beat the best either, so the round
            // ends here.
            if (! beatsBest (bounds[k], j))
                break;

            const auto& note = notes[k];
            const auto& fundamental = note.bins[0];
            const auto& s0 = spectrumOf (fundamental);
            const auto peak = s0.peakAt (fundamental.own);

            // Marked for every later round: removal only lowers bins, so this peak stays under the
            // gate.
            if (peak < peakGate)
            {
                belowGate[k] = true;
                continue;
            }

            const auto score = scoreOf (note);
            bounds[k] = score;

            if (! beatsBest (score, j) || ! passesNoteTest (note, peak))
                continue;

            const auto refined = s0.refineFrequency (fundamental.own);

            // The refined peak must lie within half a semitone of the note's own pitch; otherwise
            // the peak belongs to a neighbouring note.
            if (semitoneDistance (refined, nominalFrequency (j)) > 0.5f)
                continue;

            bestScore = score;
            best = j;
            bestHz = refined;
        }

        if (best < 0)
            break;

        const auto f = nominalFrequency (best);
        const auto minimumScore = (f < lowSpectrumSplitHz ? meanLarge : meanSmall) * scoreFactor;

        if (bestScore < minimumScore)
            break;

        // Later notes must score at least 12% of the first note's score: after a first score of
        // 10, a note scoring 1.1 ends the search.
        if (count == 0)
            firstScore = bestScore;
        else if (bestScore < 0.12f * firstScore)
            break;

        taken[static_cast<size_t> (best)] = true;
        found[static_cast<size_t> (count)] = { best, bestHz, false };
        ++count;
        // Each note adds its score over three times its minimum, clamped to 0..1: a score of 1.5 ×
        // the minimum adds 0.5.
        confidenceSum += std::clamp (bestScore / (3.0f * minimumScore), 0.0f, 1.0f);

        // The found note's harmonics are attenuated before the next round, so its overtones are
        // not taken for further notes.
        removeHarmonics (notes[static_cast<size_t> (best - kLowestNote)]);
    }

    const auto frameConfidence = count > 0 ? confidenceSum / static_cast<float> (count) : 0.0f;
    // Each frame moves confidence 30% of the way toward that frame's mean; a frame with no notes
    // pulls it toward 0.
    confidence = confidence + (frameConfidence - confidence) * 0.3f;
    return count;
}

int32_t PitchTracker::harmonicsBelowNyquist (float hz) const noexcept
{
    const auto nyquist = static_cast<float> (sampleRate) / 2.0f;
    auto count = 0;

    // At 44100 Hz, harmonics 1..7 of 3000 Hz lie below 22050 Hz (7 × 3000 = 21000) and the eighth
    // (24000) does not, so the count is 7.
    while (count < kMaxHarmonics && static_cast<float> (count + 1) * hz < nyquist)
        ++count;

    return count;
}

void PitchTracker::removeHarmonics (const NoteBins& note) noexcept
{
    const auto shortBins = shortSpectrum();
    const auto longBins = longSpectrum();
    const auto count = note.harmonics;

    // All heights are measured before anything is attenuated.
    std::array<float, kMaxHarmonics> heights {};
    for (auto k = 0; k < count; ++k)
    {
        const auto& harmonic = note.bins[static_cast<size_t> (k)];
        heights[static_cast<size_t> (k)] = (harmonic.inShortSpectrum ? shortBins : longBins).peakAt (harmonic.own);
    }

    for (auto k = 1; k <= count; ++k)
    {
        // Each harmonic is compared with the mean of itself and its neighbouring harmonics.
        // Heights 4, 2 and 0 give harmonic 1 a neighbourhood of 3 and a gain of (4 − 3) / 4 =
        // 0.25; harmonic 2 gets a neighbourhood of 2 and a gain of 0, so its bins are cleared.
        const auto from = std::max (k - 1, 1);
        const auto to = std::min (k + 1, count);
        auto sum = 0.0f;
        for (auto i = from; i <= to; ++i)
            sum += heights[static_cast<size_t> (i - 1)];
        const auto neighbourhood = sum / static_cast<float> (to - from + 1);

        const auto height = heights[static_cast<size_t> (k - 1)];
        const auto gain = height > 1.0e-9f ? std::clamp ((height - neighbourhood) / height, 0.0f, 1.0f) : 0.0f;

        const auto& harmonic = note.bins[static_cast<size_t> (k - 1)];
        // Both spectra are attenuated, whichever one scored the harmonic, so later rounds see the
        // removal in either.
        attenuate (smallSpectrum, shortBins.last, harmonic.shortBin, gain);
        attenuate (largeSpectrum, longBins.last, harmonic.longBin, gain);
    }
}

// --- Note tracker -------------------------------------------------------------------------------

void PitchTracker::matchCandidates (PitchCandidate* candidates, int32_t count, int32_t sampleOffset)
{
    // Cleared first because detectOnsets and decayNotes read matched for this frame only.
    for (auto& slot : slots)
        slot.matched = false;

    for (int32_t c = 0; c < count; ++c)
    {
        auto& candidate = candidates[c];
        auto bestNote = -1;
        // Only a sounding note within 3 semitones can take a candidate; each note takes at most
        // one candidate per frame, going to the first candidate in found order that lies nearest
        // to it.
        auto bestDistance = 3.0f;

        for (auto k = kLowestNote; k <= kHighestNote; ++k)
        {
            const auto& slot = slots[static_cast<size_t> (k)];

            if (! slot.active || slot.matched)
                continue;

            const auto distance = semitoneDistance (candidate.hz, slot.trackedHz);

            if (distance < bestDistance)
            {
                bestDistance = distance;
                bestNote = k;
            }
        }

        if (bestNote < 0)
            continue;

        auto& slot = slots[static_cast<size_t> (bestNote)];
        candidate.matched = true;
        slot.matched = true;
        slot.missCount = 0;

        const auto previousHits = slot.hitCount;
        slot.hitCount = std::min (previousHits + 1, 1000);
        // trackedHz moves 60% of the way toward the candidate: 440 tracked and 450 found gives
        // 446.
        slot.trackedHz = slot.trackedHz + (candidate.hz - slot.trackedHz) * 0.6f;

        // No bend is sent on a note's first match after its onset, because hitCount is still 0
        // then.
        if (previousHits > 0)
        {
            const auto bend = semitones (slot.trackedHz, slot.nominalHz);

            // A bend is sent only when it differs from the last one sent by more than 0.03
            // semitones.
            if (std::abs (bend - slot.lastBendSemis) > 0.03f)
            {
                slot.lastBendSemis = bend;
                events.push_back ({ NoteEvent::pitchBend, bestNote, 0.0f, bend, sampleOffset });
            }
        }
    }
}

// True when hz lies within 0.4 semitones of 2, 3 or 4 times a sounding note's tracked pitch, or of
// its half, third or quarter.
bool PitchTracker::isHarmonicOfActiveNote (float hz) const noexcept
{
    for (auto k = kLowestNote; k <= kHighestNote; ++k)
    {
        const auto& slot = slots[static_cast<size_t> (k)];

        if (! slot.active)
            continue;

        for (const auto m : { 2.0f, 3.0f, 4.0f })
            if (semitoneDistance (hz, slot.trackedHz * m) < 0.4f || semitoneDistance (hz, slot.trackedHz / m) < 0.4f)
                return true;
    }

    return false;
}

void PitchTracker::detectOnsets (const PitchCandidate* candidates, int32_t count, float levelDb, int32_t sampleOffset)
{
    // An onset needs 1, 2 or 3 frames in Fast, Normal or Accurate mode, and one frame more when
    // the candidate may be an overtone or undertone of a sounding note.
    const auto base = mode + 1;

    for (int32_t c = 0; c < count; ++c)
    {
        const auto& candidate = candidates[c];
        const auto note = candidate.note;
        const auto f = candidate.hz;

        // A matched candidate continues a note; the range check keeps slot use within the tracked
        // notes.
        if (candidate.matched || note < kLowestNote || note > kHighestNote)
            continue;

        auto& slot = slots[static_cast<size_t> (note)];

        if (slot.active)
            continue;

        auto nearSoundingNote = false;
        // No new note starts within 1.2 semitones of a sounding note's tracked pitch.
        for (auto k = kLowestNote; k <= kHighestNote && ! nearSoundingNote; ++k)
            nearSoundingNote = slots[static_cast<size_t> (k)].active && semitoneDistance (f, slots[static_cast<size_t> (k)].trackedHz) < 1.2f;

        if (nearSoundingNote)
            continue;

        // A pending onset whose pitch drifted more than 0.35 semitones starts counting again.
        if (slot.pendingCount > 0 && semitoneDistance (f, slot.pendingFreq) > 0.35f)
            slot.pendingCount = 0;

        slot.pendingFreq = f;
        // Setting matched here keeps decayNotes from taking a pending count back in this frame.
        slot.matched = true;

        const auto required = isHarmonicOfActiveNote (f) ? base + 1 : base;

        if (++slot.pendingCount < required)
            continue;

        slot.active = true;
        slot.pendingCount = 0;
        slot.missCount = 0;
        slot.hitCount = 0;
        slot.nominalHz = nominalFrequency (note);
        slot.trackedHz = f;
        slot.lastBendSemis = 0.0f;

        // At −30 dB, raw is (20 × 0.9) / 40 + 0.1 = 0.55; with velocitySens 0.8 the velocity is
        // 0.787 + (0.55 − 0.787) × 0.8 ≈ 0.597. velocitySens 0 fixes every velocity at 0.787.
        const auto raw = ((levelDb + 50.0f) * 0.9f) / 40.0f + 0.1f;
        const auto velocity = 0.787f + (std::clamp (raw, 0.05f, 1.0f) - 0.787f) * velocitySens;

        events.push_back ({ NoteEvent::noteOn, note, velocity, 0.0f, sampleOffset });
    }
}

void PitchTracker::decayNotes (int32_t sampleOffset)
{
    for (auto k = kLowestNote; k <= kHighestNote; ++k)
    {
        auto& slot = slots[static_cast<size_t> (k)];

        if (slot.matched)
            continue;

        // Each unmatched frame takes one pending count back, so an onset's frames need not be
        // strictly consecutive but must outnumber the gaps.
        slot.pendingCount = std::max (slot.pendingCount - 1, 0);

        if (! slot.active)
            continue;

        // A sounding note ends on its second consecutive unmatched frame; any match resets
        // missCount to 0.
        if (++slot.missCount >= 2)
        {
            slot.active = false;
            slot.missCount = 0;
            events.push_back ({ NoteEvent::noteOff, k, 0.0f, 0.0f, sampleOffset });
        }
    }
}
} // namespace DSP::Core
