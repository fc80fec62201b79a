#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>

namespace DSP::Core
{
// Builds the tracker's FFT objects, and looks after what FFTW needs from the process.
//
// FFTW's planner is not thread-safe, and hosts prepare several instances at once on different
// threads. The framework's FFTW engine already plans and destroys under a lock of its own; ours
// also marks which thread is planning. FFTW's fastest transforms for the framework's in-place,
// unaligned plans take a work buffer from its allocator on every call, which on an audio thread
// must not reach malloc. So the shared code links FFTW with its two allocation functions wrapped:
// the transforms' buffers come from a pool of preallocated buffers, taken and given back without
// locks, and only the planning thread (the one holding the lock here) reaches malloc. Every FFT of
// the product is therefore made here: one made elsewhere would plan into the pool's buffers.
//
// Each planner holds one buffer of the pool for as long as it lives: a tracker owns one and never
// runs two transforms at once, so the pool always has a buffer for every transform running.
class FftPlanner final
{
public:
    FftPlanner();
    ~FftPlanner();

    // A new FFT of the given order (2^order points; the pool's buffers serve up to 8192). Allocates:
    // not for the audio thread.
    std::unique_ptr<juce::dsp::FFT> make (int order) const;

private:
    JUCE_DECLARE_NON_COPYABLE (FftPlanner)
};
} // namespace DSP::Core
