// Hosts prepare instances on several threads at once, while others process. FFTW's planner is not
// thread-safe, and its transforms take their work buffers from the planner's pool. The sanitizer
// build runs these tests under ThreadSanitizer, which checks our lock and the pool; FFTW's own code
// is not instrumented, so every result is also compared with one computed by a single thread: a
// planner corrupted by a race would give other spectra, or crash.

#include "dsp/FftPlanner.h"
#include "support/ProcessorRig.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
constexpr int numThreads = 8;

// Starts the threads' work at the same moment, then waits for all of them.
void runTogether (const std::function<void (int)>& work)
{
    std::mutex mutex;
    std::condition_variable started;
    auto waiting = 0;
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
    {
        threads.emplace_back ([&, t]
        {
            {
                std::unique_lock<std::mutex> lock (mutex);
                if (++waiting == numThreads)
                    started.notify_all();
                else
                    started.wait (lock, [&] { return waiting == numThreads; });
            }

            work (t);
        });
    }

    for (auto& thread : threads)
        thread.join();
}

std::vector<float> frameOf (int order)
{
    auto frame = TestSignals::tone (44100.0, size_t { 2 } << order, 440.0, 0.3f, 5);
    TestSignals::addNoise (frame, 0.01f, static_cast<uint32_t> (order));
    return frame;
}

// The first 2^order + 2 floats of the forward transform (bins 0 .. 2^order / 2).
std::vector<float> transform (const juce::dsp::FFT& fft, const std::vector<float>& frame)
{
    auto work = frame;
    fft.performRealOnlyForwardTransform (work.data(), true);
    work.resize (static_cast<size_t> (fft.getSize() + 2));
    return work;
}

TEST (FftPlanner, EightThreadsBuildTransformAndDestroyTheirFftsAtOnce)
{
    // Every order the tracker uses, each transformed by one thread alone first.
    const int orders[] = { 10, 11, 12, 13 };
    std::vector<std::vector<float>> frames, expected;
    {
        const DSP::Core::FftPlanner planner;
        for (const auto order : orders)
        {
            frames.push_back (frameOf (order));
            expected.push_back (transform (*planner.make (order), frames.back()));
        }
    }

    std::atomic<int> mismatches { 0 };
    runTogether ([&] (int thread)
    {
        const DSP::Core::FftPlanner planner;
        for (int round = 0; round < 40; ++round)
        {
            const auto i = static_cast<size_t> ((thread + round) % 4);
            const auto fft = planner.make (orders[i]);
            if (transform (*fft, frames[i]) != expected[i])
                ++mismatches;
        }
    });

    EXPECT_EQ (mismatches.load(), 0);
}

TEST (FftPlanner, EightProcessorsPreparedAtOnceProcessAsOnePreparedAlone)
{
    // Each thread prepares its processor again and again, at other rates and block sizes, and
    // processes a chord after each prepare: the threads' preparations overlap others' processing.
    struct Setting
    {
        double rate;
        int blockSize;
    };
    const Setting settings[] = { { 44100.0, 512 }, { 48000.0, 256 }, { 96000.0, 1024 } };

    const auto chordAt = [] (double rate)
    {
        std::vector<float> chord (static_cast<size_t> (0.6 * rate), 0.0f);
        for (const auto note : { 48, 55, 64 })
            TestSignals::addTone (chord, rate, TestSignals::noteHz (note), 0.15f, 5);
        TestSignals::addNoise (chord, 0.001f, 3);
        return chord;
    };

    struct Output
    {
        std::vector<TestRig::MidiEvent> midi;
        std::vector<std::vector<float>> audio;

        bool operator== (const Output& other) const { return midi == other.midi && audio == other.audio; }
    };

    std::vector<std::vector<float>> signals;
    std::vector<Output> expected;
    for (const auto& setting : settings)
    {
        signals.push_back (chordAt (setting.rate));
        TestRig::ProcessorRig alone;
        alone.prepare (setting.rate, setting.blockSize);
        Output output;
        output.midi = alone.runStereo (signals.back(), static_cast<size_t> (setting.blockSize), &output.audio);
        ASSERT_FALSE (TestRig::noteOns (output.midi).empty());
        expected.push_back (std::move (output));
    }

    std::vector<std::unique_ptr<TestRig::ProcessorRig>> rigs;
    for (int t = 0; t < numThreads; ++t)
        rigs.push_back (std::make_unique<TestRig::ProcessorRig>());

    std::atomic<int> mismatches { 0 };
    runTogether ([&] (int thread)
    {
        auto& rig = *rigs[static_cast<size_t> (thread)];

        for (int round = 0; round < 3; ++round)
        {
            // Stopped and started again, as a host does between settings.
            const auto i = static_cast<size_t> ((thread + round) % 3);
            rig.processor.releaseResources();
            rig.prepare (settings[i].rate, settings[i].blockSize);
            Output output;
            output.midi = rig.runStereo (signals[i], static_cast<size_t> (settings[i].blockSize), &output.audio);
            if (! (output == expected[i]))
                ++mismatches;
        }
    });

    EXPECT_EQ (mismatches.load(), 0);
}
} // namespace
