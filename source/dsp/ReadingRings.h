#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace DSP::Core
{
// One reading of the tracker for the panel, published once per processed block.
struct UiFrame
{
    float confidence = 0.0f;   // smoothed, not clamped
    float latencyMs = 0.0f;    // the tracker's analysis delay
    int32_t activeNoteCount = 0;
    uint64_t noteMaskLow = 0;  // bit k: MIDI note k sounds
    uint64_t noteMaskHigh = 0; // bit k: MIDI note 64 + k sounds
};

// Peak and RMS levels of channels 0 and 1 over one block.
struct MeterFrame
{
    float peak0 = 0.0f;
    float peak1 = 0.0f;
    float rms0 = 0.0f;
    float rms1 = 0.0f;
};

// Hands fixed-size frames from exactly one writer thread to at most one reader thread without a
// lock and without either side waiting. One slot always stays free so that equal indices mean
// empty, which leaves capacity - 1 frames in flight; a push into a full ring drops the frame.
//
// Each side stores only its own index. A slot is written completely before the release store of
// writeIndex publishes it (the reader's acquire load then sees the whole frame), and copied out
// completely before the release store of readIndex hands it back (the writer's acquire load then
// cannot overwrite a frame still being read).
template <typename Frame, int32_t capacity>
struct FrameRing
{
    static_assert (capacity > 1);
    static_assert (std::atomic<int32_t>::is_always_lock_free, "the audio thread must never block on an index");

    // Writer side. Returns false when the ring was full and the frame was dropped.
    bool push (const Frame& frame) noexcept
    {
        const auto write = writeIndex.load (std::memory_order_relaxed);
        const auto next = (write + 1) % capacity;

        if (next == readIndex.load (std::memory_order_acquire))
            return false;

        slots[static_cast<std::size_t> (write)] = frame;
        writeIndex.store (next, std::memory_order_release);
        return true;
    }

    // Reader side. Returns false, leaving out alone, when the ring is empty.
    bool pop (Frame& out) noexcept
    {
        const auto read = readIndex.load (std::memory_order_relaxed);

        if (read == writeIndex.load (std::memory_order_acquire))
            return false;

        out = slots[static_cast<std::size_t> (read)];
        readIndex.store ((read + 1) % capacity, std::memory_order_release);
        return true;
    }

    std::array<Frame, static_cast<std::size_t> (capacity)> slots {};
    std::atomic<int32_t> readIndex { 0 };  // next slot to read; stored by the reader only
    std::atomic<int32_t> writeIndex { 0 }; // next slot to write; stored by the writer only
};

// Readings for the editor: at most 63 unread frames.
using UiFrameRing = FrameRing<UiFrame, 64>;

// Block levels: at most 255 unread frames.
using MeterFrameRing = FrameRing<MeterFrame, 256>;
} // namespace DSP::Core
