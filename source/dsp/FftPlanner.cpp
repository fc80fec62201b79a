#include "FftPlanner.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>
#include <thread>

#if SOOTHGAGE_WRAP_FFTW_ALLOCATION
extern "C" void fftwf_cleanup();
#endif

namespace DSP::Core
{
namespace
{
// A transform of n points works in a buffer of n + 2 floats (the n/2 + 1 complex bins), aligned
// for FFTW's vector code. Twice that leaves room for a processor whose plans ask for more.
constexpr size_t bufferBytes = 2 * (8192 + 2) * sizeof (float);
constexpr std::align_val_t bufferAlignment { 64 };
// More transforms than this at the same moment in one process would need as many threads.
constexpr size_t maxBuffers = 64;

class WorkBufferPool final
{
public:
    ~WorkBufferPool()
    {
       #if SOOTHGAGE_WRAP_FFTW_ALLOCATION
        // The plug-in is being unloaded (or the program ends): FFTW's planner keeps what it learnt
        // in memory of its own until told to let go, which a host that unloads and loads the
        // plug-in again would lose each time. Only when no tracker still holds plans.
        if (claims == 0)
            fftwf_cleanup();
       #endif

        for (size_t i = 0; i < published.load(); ++i)
            ::operator delete (buffers[i], bufferAlignment);
    }

    // A free buffer of the pool, or nullptr when none is free or the request is larger. Lock-free.
    void* take (size_t bytes) noexcept
    {
        if (bytes > bufferBytes)
            return nullptr;

        const auto count = published.load (std::memory_order_acquire);
        for (size_t i = 0; i < count; ++i)
            if (! inUse[i].exchange (true, std::memory_order_acquire))
                return buffers[i];

        return nullptr;
    }

    // Gives a buffer back; false when it is not one of the pool's. Lock-free.
    bool give (void* buffer) noexcept
    {
        const auto count = published.load (std::memory_order_acquire);
        for (size_t i = 0; i < count; ++i)
        {
            if (buffers[i] == buffer)
            {
                inUse[i].store (false, std::memory_order_release);
                return true;
            }
        }

        return false;
    }

    // A planner's claim on one buffer: the pool grows to one buffer a claim (buffers are kept for
    // the next claims when a planner goes away).
    void claim()
    {
        const std::lock_guard<std::mutex> guard (lock);
        ++claims;

       #if SOOTHGAGE_WRAP_FFTW_ALLOCATION // without FFTW nothing takes the buffers
        const auto count = published.load (std::memory_order_relaxed);
        if (claims > count && count < maxBuffers)
        {
            buffers[count] = ::operator new (bufferBytes, bufferAlignment);
            published.store (count + 1, std::memory_order_release);
        }
       #endif
    }

    void unclaim()
    {
        const std::lock_guard<std::mutex> guard (lock);
        --claims;
    }

    // Runs a planning step under the lock, marking this thread as the planner's.
    template <typename Function>
    auto plan (Function&& function)
    {
        const std::lock_guard<std::mutex> guard (lock);
        const PlanningThread planningThread (planner);
        return function();
    }

    // Whether this thread is the one planning now: the planner's own allocations go to malloc.
    bool isPlanning() const noexcept
    {
        return planner.load (std::memory_order_relaxed) == std::this_thread::get_id();
    }

private:
    struct PlanningThread
    {
        explicit PlanningThread (std::atomic<std::thread::id>& p) : thread (p) { thread.store (std::this_thread::get_id(), std::memory_order_relaxed); }
        ~PlanningThread() { thread.store ({}, std::memory_order_relaxed); }
        std::atomic<std::thread::id>& thread;
    };

    std::mutex lock;
    size_t claims = 0;
    std::atomic<std::thread::id> planner {};
    std::array<void*, maxBuffers> buffers {};
    std::array<std::atomic<bool>, maxBuffers> inUse {};
    std::atomic<size_t> published { 0 };
};

// Made when the library loads, before anything can plan.
WorkBufferPool pool;
} // namespace

FftPlanner::FftPlanner()
{
    pool.claim();
}

FftPlanner::~FftPlanner()
{
    pool.unclaim();
}

std::unique_ptr<juce::dsp::FFT> FftPlanner::make (int order) const
{
    return pool.plan ([order] { return std::make_unique<juce::dsp::FFT> (order); });
}
} // namespace DSP::Core

#if SOOTHGAGE_WRAP_FFTW_ALLOCATION
// FFTW's internal allocation functions, as the linker's --wrap routes FFTW's own calls of them.
extern "C"
{
void* __real_fftwf_malloc_plain (size_t bytes);
void __real_fftwf_ifree (void* pointer);

void* __wrap_fftwf_malloc_plain (size_t bytes)
{
    if (! DSP::Core::pool.isPlanning())
        if (auto* buffer = DSP::Core::pool.take (bytes))
            return buffer;

    return __real_fftwf_malloc_plain (bytes);
}

void __wrap_fftwf_ifree (void* pointer)
{
    if (! DSP::Core::pool.give (pointer))
        __real_fftwf_ifree (pointer);
}
}
#endif
