#include "dsp/ReadingRings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace
{
using DSP::Core::MeterFrame;
using DSP::Core::MeterFrameRing;
using DSP::Core::UiFrame;
using DSP::Core::UiFrameRing;

// Frames that carry a sequence number in every field, so that a frame mixed from two pushes (a
// torn copy) is recognised. Sequence numbers stay below 2^22 so that every float holds them
// exactly.
template <typename Ring>
struct Frames;

template <>
struct Frames<UiFrameRing>
{
    static constexpr int32_t capacity = 64;

    static UiFrame make (uint32_t sequence)
    {
        return { static_cast<float> (sequence),
                 static_cast<float> (sequence) + 0.5f,
                 static_cast<int32_t> (sequence % 129u),
                 sequence,
                 ~static_cast<uint64_t> (sequence) };
    }

    static uint32_t sequenceOf (const UiFrame& f) { return static_cast<uint32_t> (f.noteMaskLow); }

    static bool isWhole (const UiFrame& f)
    {
        const auto expected = make (sequenceOf (f));
        return f.confidence == expected.confidence && f.latencyMs == expected.latencyMs
            && f.activeNoteCount == expected.activeNoteCount && f.noteMaskLow == expected.noteMaskLow
            && f.noteMaskHigh == expected.noteMaskHigh;
    }
};

template <>
struct Frames<MeterFrameRing>
{
    static constexpr int32_t capacity = 256;

    static MeterFrame make (uint32_t sequence)
    {
        const auto s = static_cast<float> (sequence);
        return { s, s + 0.5f, -s, s * 0.25f };
    }

    static uint32_t sequenceOf (const MeterFrame& f) { return static_cast<uint32_t> (f.peak0); }

    static bool isWhole (const MeterFrame& f)
    {
        const auto expected = make (sequenceOf (f));
        return f.peak0 == expected.peak0 && f.peak1 == expected.peak1 && f.rms0 == expected.rms0 && f.rms1 == expected.rms1;
    }
};

template <typename Ring>
class ReadingRing : public testing::Test
{
protected:
    using F = Frames<Ring>;
    static constexpr int32_t capacity = F::capacity;

    Ring ring;
};

using RingTypes = testing::Types<UiFrameRing, MeterFrameRing>;
TYPED_TEST_SUITE (ReadingRing, RingTypes);

TYPED_TEST (ReadingRing, StartsEmptyWithZeroedSlots)
{
    using F = typename TestFixture::F;

    auto out = F::make (7);
    EXPECT_FALSE (this->ring.pop (out));
    EXPECT_TRUE (F::isWhole (out) && F::sequenceOf (out) == 7) << "an empty pop must leave its output alone";

    EXPECT_EQ (this->ring.readIndex.load(), 0);
    EXPECT_EQ (this->ring.writeIndex.load(), 0);

    for (const auto& slot : this->ring.slots)
        EXPECT_EQ (F::sequenceOf (slot), 0u);
}

TYPED_TEST (ReadingRing, HoldsOneLessThanItsSlotsAndDropsTheNewestWhenFull)
{
    using F = typename TestFixture::F;
    const auto capacity = TestFixture::capacity;

    for (int32_t i = 1; i < capacity; ++i)
        ASSERT_TRUE (this->ring.push (F::make (static_cast<uint32_t> (i)))) << i;

    EXPECT_EQ (this->ring.readIndex.load(), 0);
    EXPECT_EQ (this->ring.writeIndex.load(), capacity - 1);
    EXPECT_FALSE (this->ring.push (F::make (1000)));
    EXPECT_FALSE (this->ring.push (F::make (1001)));
    EXPECT_EQ (this->ring.writeIndex.load(), capacity - 1) << "a dropped frame must not move the write index";

    // The oldest frame comes out first, and one pop makes room for exactly one more frame.
    auto out = F::make (0);
    ASSERT_TRUE (this->ring.pop (out));
    EXPECT_EQ (F::sequenceOf (out), 1u);
    EXPECT_TRUE (this->ring.push (F::make (2000)));
    EXPECT_FALSE (this->ring.push (F::make (2001)));

    std::vector<uint32_t> drained;
    while (this->ring.pop (out))
        drained.push_back (F::sequenceOf (out));

    std::vector<uint32_t> expected;
    for (int32_t i = 2; i < capacity; ++i)
        expected.push_back (static_cast<uint32_t> (i));
    expected.push_back (2000);

    EXPECT_EQ (drained, expected);
    EXPECT_EQ (this->ring.readIndex.load(), this->ring.writeIndex.load());
}

TYPED_TEST (ReadingRing, KeepsOrderAcrossManyWrapsOfTheIndices)
{
    using F = typename TestFixture::F;
    const auto capacity = TestFixture::capacity;

    // Batches of varying length so that full, empty and partly filled rings meet the wrap at
    // every slot.
    uint32_t next = 1, expected = 1;
    auto out = F::make (0);

    for (int32_t batch = 1; batch < 4 * capacity; ++batch)
    {
        const auto length = batch % capacity;

        for (int32_t i = 0; i < length; ++i)
            ASSERT_TRUE (this->ring.push (F::make (next++)));

        for (int32_t i = 0; i < length; ++i)
        {
            ASSERT_TRUE (this->ring.pop (out));
            ASSERT_EQ (F::sequenceOf (out), expected++);
        }

        ASSERT_FALSE (this->ring.pop (out));
        ASSERT_GE (this->ring.writeIndex.load(), 0);
        ASSERT_LT (this->ring.writeIndex.load(), capacity);
    }
}

// One writer and one reader hammer the ring at the same time. The reader must get exactly the
// frames the writer managed to store, in order and whole: a frame read before it was complete, a
// slot overwritten while it was read, a stored frame lost or a dropped one delivered all fail.
// The thread sanitizer build runs this too and reports any access the orderings do not cover.
TYPED_TEST (ReadingRing, HandsFramesBetweenTwoThreadsWithoutTearingOrLoss)
{
    using F = typename TestFixture::F;
    constexpr uint32_t frameCount = 200000;

    std::vector<uint32_t> stored, received;
    stored.reserve (frameCount);
    received.reserve (frameCount);
    std::atomic<bool> writerDone { false };
    uint32_t tornFrames = 0;

    std::thread reader ([&]
    {
        auto out = F::make (0);
        uint32_t pops = 0;

        for (;;)
        {
            // Read the flag before draining: whatever the writer stored before it set the flag is
            // in the ring by then.
            const auto done = writerDone.load (std::memory_order_acquire);

            while (this->ring.pop (out))
            {
                tornFrames += F::isWhole (out) ? 0 : 1;
                received.push_back (F::sequenceOf (out));

                // A slower reader now and then lets the writer run into a full ring.
                if (++pops % 1024 == 0)
                    std::this_thread::yield();
            }

            if (done)
                break;

            std::this_thread::yield();
        }
    });

    for (uint32_t sequence = 1; sequence <= frameCount; ++sequence)
    {
        // A drop hands the processor to the reader, so that the ring keeps swinging between full
        // and empty instead of dropping nearly everything.
        if (this->ring.push (F::make (sequence)))
            stored.push_back (sequence);
        else
            std::this_thread::yield();
    }

    writerDone.store (true, std::memory_order_release);
    reader.join();

    EXPECT_EQ (tornFrames, 0u);
    EXPECT_FALSE (stored.empty());
    ASSERT_EQ (received.size(), stored.size());

    const auto difference = std::mismatch (received.begin(), received.end(), stored.begin());
    EXPECT_TRUE (difference.first == received.end())
        << "frame " << (difference.first - received.begin()) << ": received " << *difference.first << ", stored " << *difference.second;
}
} // namespace
