#pragma once

#include "FftPlanner.h"
#include "NoteEvent.h"
#include "NoteSlot.h"
#include "PitchCandidate.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace DSP::Core
{
// Finds up to six notes (MIDI 40..86) in the mono input once every hop, from a short whitened
// spectrum (its length set by the tracking mode) and a long one for the low notes, and turns the
// candidates into note starts, pitch bends and note ends through its note table.
//
// The arithmetic is single precision with double-precision sums where stated; it is exact to the
// operation so that every host gets the same notes from the same audio.
class PitchTracker final
{
public:
    // FFT order of the short spectrum in the Fast, Normal and Accurate modes.
    static constexpr int32_t kSmallOrders[3] = { 10, 11, 12 };
    static constexpr int32_t kLargeOrder = 13;
    static constexpr int32_t kLargeSize = 1 << kLargeOrder;
    static constexpr int32_t kRingSize = 16384;
    static constexpr int32_t kLowestNote = 40;
    static constexpr int32_t kHighestNote = 86;
    static constexpr int32_t kMaxCandidates = 6;
    static constexpr int32_t kReservedEvents = 256;

    // What one analysis frame found, in the order found; the note tracker has already marked the
    // candidates that continue a sounding note.
    struct FrameResult
    {
        std::array<PitchCandidate, kMaxCandidates> candidates {};
        int32_t numCandidates = 0;
        float levelDb = -90.0f;
        bool aboveGate = false;
    };

    // Builds the transforms and windows of every mode and the work vectors (the first time only:
    // they depend on nothing a prepare is given), makes room for the events of a block of up to
    // `maxBlockLength` samples (never less than kReservedEvents), then resets. Not for the audio
    // thread: it allocates. When an allocation fails the exception goes on and the tracker is as it
    // was; only the FFT library's own set-up of the first transforms reports no lack of memory
    // (FFTW ends the program).
    void prepare (double newSampleRate, int32_t maxBlockLength = 0);

    // The most events that one block of this many samples can bring.
    static int32_t maxEventsIn (int32_t numSamples) noexcept;

    // Forgets all history: ring, spectra, counters, confidence and the note table.
    void reset() noexcept;

    // One block of mono input: empties the event list, ends the sounding notes at offset 0 when
    // the mode changed (only in a block that has samples, so that the note-offs reach the host),
    // writes the samples into the ring and runs an analysis frame at every completed hop.
    void trackBlock (const float* mono, int32_t numSamples);

    // One analysis frame on the newest samples of the ring, followed by the note tracker's steps.
    FrameResult analyseFrame (int32_t sampleOffset);

    // Note tracker steps, run in this order after every analysis frame.
    void matchCandidates (PitchCandidate* candidates, int32_t count, int32_t sampleOffset);
    void detectOnsets (const PitchCandidate* candidates, int32_t count, float levelDb, int32_t sampleOffset);
    void decayNotes (int32_t sampleOffset);

    // Frequency operations on the spectrum chosen by the 330 Hz split.
    int32_t binIndex (float hz) const noexcept;
    float peakAt (float hz) const noexcept;
    float peakRatio (float hz) const noexcept;
    float refineFrequency (float hz) const noexcept;

    // Windows the newest `length` ring samples into `frame` (zero-padded to twice the length) and
    // returns their unwindowed sum of squares.
    float fillFrame (int32_t length, const std::vector<float>& window) noexcept;

    // Subtracts 1.5 times the spectrum's mean from bins 0..last, flooring at 0; returns the mean.
    static float whiten (float* spectrum, int32_t last) noexcept;

    // Short-spectrum length N of the current mode, and the analysis delay shown to the user.
    int32_t frameLength() const noexcept;
    int32_t latencySamples() const noexcept;

    // 440 × 2^((note − 69) / 12) in single precision.
    static float nominalFrequency (int32_t note) noexcept;

    double sampleRate = 44100.0;
    int32_t mode = 1;
    float sensitivity = 0.5f;
    float velocitySens = 0.8f;
    float meanSmall = 0.0f;
    float meanLarge = 0.0f;
    float maxAll = 0.0f;
    float scoreFactor = 9.0f;
    std::array<std::unique_ptr<juce::dsp::FFT>, 3> smallFfts;
    std::array<std::vector<float>, 3> smallWindows;
    std::unique_ptr<juce::dsp::FFT> largeFft;
    std::vector<float> largeWindow;
    std::vector<float> frame;
    std::vector<float> smallSpectrum;
    std::vector<float> largeSpectrum;
    std::vector<float> ring;
    int32_t ringWrite = 0;
    int32_t hopCount = 0;
    int32_t framesAboveGate = 0;
    bool modeChanged = false;
    std::array<NoteSlot, 128> slots {};
    std::vector<NoteEvent> events;
    float confidence = 0.0f;

private:
    static constexpr int32_t kMaxHarmonics = 8;
    static constexpr int32_t kNumNotes = kHighestNote - kLowestNote + 1;

    struct Spectrum
    {
        const float* bins;
        int32_t last;
        float binWidth;

        // The bin nearest to a frequency (ties to even).
        int32_t binOf (float hz) const noexcept;

        // The frequency operations at a bin.
        float peakAt (int32_t b) const noexcept;
        float peakRatio (int32_t b) const noexcept;
        float refineFrequency (int32_t b) const noexcept;
    };

    // Where harmonic l × f0 of a note falls: its bin in the spectrum the 330 Hz split gives it,
    // and its bins in both spectra (the harmonic removal attenuates both).
    struct HarmonicBins
    {
        int32_t own = 0;
        bool inShortSpectrum = false;
        int32_t shortBin = 0;
        int32_t longBin = 0;
    };

    struct NoteBins
    {
        int32_t harmonics = 0; // below half the sample rate
        std::array<HarmonicBins, kMaxHarmonics> bins {};
    };

    Spectrum shortSpectrum() const noexcept;
    Spectrum longSpectrum() const noexcept;
    Spectrum shortSpectrum (int32_t forMode) const noexcept;
    Spectrum spectrumFor (float hz) const noexcept;
    // whiten, and the largest of `largest` and the whitened bins.
    static float whiten (float* spectrum, int32_t last, float& largest) noexcept;
    // How many of the harmonics 1..8 of hz lie below half the sample rate.
    int32_t harmonicsBelowNyquist (float hz) const noexcept;
    void locateHarmonics();
    // The newest `length` ring samples: `untilRingEnd` of them from `first` on, the rest from the
    // ring's start.
    struct NewestSamples
    {
        const float* first;
        int32_t untilRingEnd;
    };
    NewestSamples newestSamples (int32_t length) const noexcept;
    // Windows the newest `length` ring samples into `frame`, without the zeros after them.
    void windowNewest (int32_t length, const float* window) noexcept;
    int32_t findCandidates (std::array<PitchCandidate, kMaxCandidates>& found) noexcept;
    void removeHarmonics (const NoteBins& note) noexcept;
    void endNotesForModeChange();
    bool isHarmonicOfActiveNote (float hz) const noexcept;

    // The bins of every note's harmonics, [mode][note - kLowestNote]: worked out by prepare with
    // the arithmetic of binIndex, so that an analysis frame never divides to find a bin.
    std::array<std::array<NoteBins, kNumNotes>, 3> noteBins {};
    FftPlanner fftPlanner;
};
} // namespace DSP::Core
