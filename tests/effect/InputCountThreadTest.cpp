// The vendor request that sets the input count may come from a host's thread
// while the audio thread processes.
#include "CorlinProbe.h"
#include "VendorTags.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

void setInputs(Corlin& effect, int count)
{
    effect.vendorSpecific(kTagSetInputs, count, nullptr, 0.f);
}

TEST(InputCount, ChangedOnAHostThreadWhileBlocksRun)
{
    CorlinProbe e;
    e.setParameter(3, 1.f); // bypass: the output shows which input each side reads
    StereoBlock b(64);
    for (size_t i = 0; i < b.left.size(); ++i)
    {
        b.left[i] = 0.25f;
        b.right[i] = -0.5f;
    }

    // Relaxed on purpose: this counter must not order the two threads' accesses.
    std::atomic<int> requests{0};
    constexpr int kRequests = 100;
    std::thread host([&] {
        for (int i = 0; i < kRequests; ++i)
        {
            setInputs(e, 1 + i % 2);
            requests.fetch_add(1, std::memory_order_relaxed);
        }
    });
    int blocks = 0;
    bool eachSideOneInput = true;
    while (requests.load(std::memory_order_relaxed) < kRequests || blocks < 10)
    {
        b.process(e);
        ++blocks;
        for (size_t i = 0; i < b.left.size(); ++i)
            eachSideOneInput = eachSideOneInput && b.outLeft[i] == 0.25f &&
                               (b.outRight[i] == 0.25f || b.outRight[i] == -0.5f);
    }
    host.join();
    EXPECT_TRUE(eachSideOneInput);

    // What the request does stays: one input feeds both sides, two keep them apart.
    setInputs(e, 1);
    b.process(e);
    EXPECT_EQ(b.outRight[63], 0.25f);
    setInputs(e, 2);
    b.process(e);
    EXPECT_EQ(b.outRight[63], -0.5f);
}

} // namespace
