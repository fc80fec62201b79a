#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>

namespace DSP::Core
{
// Builds the tracker's FFT objects, and looks after what FFTW needs from the process.
//
// FFTW's planner is not thread-safe, and hosts prepare several instances at once on different
// threads: every FFT of the process is built under one lock. FFTW's fastest transforms for the
// framework's in-place, unaligned plans also take a work buffer from its allocator on every call,
// which on an audio thread must not reach malloc. So the shared code links FFTW with its two
// allocation functions wrapped: the transforms' buffers come from a pool of preallocated buffers,
// taken and given back without locks, and only the planner (on the thread that holds the lock
// here) reaches malloc.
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
