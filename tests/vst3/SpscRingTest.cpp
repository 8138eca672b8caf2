// The ring that carries the effect's MIDI from the audio thread to process:
// order, a full ring, the wrap of its indices, and one producer with one
// consumer on two threads.
#include "SpscRing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

using Steinberg::Vst::SpscRing;

namespace {

// A value wider than one word: a torn copy shows as fields that disagree.
struct Wide
{
    int fields[8];
};

Wide wide(int value)
{
    Wide w;
    for (int& f : w.fields)
        f = value;
    return w;
}

TEST(SpscRing, FullRingDropsAndCountsAndOrderHoldsAcrossTheWrap)
{
    SpscRing<int, 4> ring;
    int next = 0;
    int expected = 0;
    int value = -1;
    // Each round fills the ring, overflows it twice and drains it.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(ring.tryPush(next++));
        EXPECT_FALSE(ring.tryPush(-1));
        EXPECT_FALSE(ring.tryPush(-2));
        for (int i = 0; i < 4; ++i)
        {
            ASSERT_TRUE(ring.tryPop(value));
            EXPECT_EQ(value, expected++);
        }
        EXPECT_FALSE(ring.tryPop(value));
        EXPECT_EQ(value, expected - 1) << "an empty ring leaves the value alone";
    }
    EXPECT_EQ(ring.droppedCount(), 6u);

    // Pushes and pops that interleave, so the slots in use straddle the end.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ring.tryPush(100 + i));
    ASSERT_TRUE(ring.tryPop(value));
    EXPECT_EQ(value, 100);
    for (int i = 3; i < 5; ++i)
        ASSERT_TRUE(ring.tryPush(100 + i));
    for (int i = 1; i < 5; ++i)
    {
        ASSERT_TRUE(ring.tryPop(value));
        EXPECT_EQ(value, 100 + i);
    }
    EXPECT_EQ(ring.droppedCount(), 6u);
}

TEST(SpscRing, OneProducerOneConsumerKeepOrderAndCountEveryRefusal)
{
    constexpr int kValues = 200000;
    SpscRing<Wide, 64> ring;
    uint64_t refused = 0;
    std::thread producer([&] {
        for (int i = 0; i < kValues;)
        {
            if (ring.tryPush(wide(i)))
                ++i;
            else
            {
                ++refused;
                std::this_thread::yield();
            }
        }
    });

    int expected = 0;
    int wrong = 0;
    while (expected < kValues)
    {
        Wide w;
        if (!ring.tryPop(w))
        {
            std::this_thread::yield();
            continue;
        }
        for (int f : w.fields)
            wrong += f != expected;
        ++expected;
    }
    producer.join();
    EXPECT_EQ(wrong, 0) << "values arrive whole and in order";
    EXPECT_EQ(ring.droppedCount(), refused);
}

} // namespace
