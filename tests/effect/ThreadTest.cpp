#include "CorlinProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

// One thread processes while another sets parameters and asks for texts, as a
// host's audio and main threads do. Nothing is asserted while both run: each side
// notes its first fault, and the checks come once the other thread has stopped.
TEST(Threads, ParametersAndTextsWhileAudioRuns)
{
    CorlinProbe e;
    std::atomic<bool> done{false};
    std::atomic<long> rounds{0};
    // The main thread's side: a parameter reads back as just set, for the audio
    // thread never writes one.
    long changed = 0;
    int changedIndex = -1;
    float changedSet = 0.f, changedRead = 0.f;
    std::thread main([&] {
        char text[2048];
        for (int i = 0; !done.load(); ++i)
        {
            const float v = static_cast<float>(i % 101) / 100.f;
            e.setParameter(i % 4, v);
            e.getParameterDisplay(i % 4, text);
            const float expected = i % 4 == 3 ? (v != 0.f ? 1.f : 0.f) : v;
            const float read = e.getParameter(i % 4);
            if (std::memcmp(&read, &expected, sizeof(float)) != 0 && changed++ == 0)
            {
                changedIndex = i % 4;
                changedSet = expected;
                changedRead = read;
            }
            std::memcpy(text, &v, sizeof(v));
            e.vendorSpecific(vstFourCC('s', 'V', '2', 'S'), i % 4, text, 0.f);
            rounds.store(i + 1);
        }
    });

    StereoBlock b(256);
    for (size_t i = 0; i < b.left.size(); ++i)
        b.left[i] = b.right[i] = std::sin(0.01f * i);
    // The audio side: every sample of both outputs is finite.
    long notFinite = 0;
    int badBlock = -1;
    size_t badSample = 0;
    float badValue = 0.f;
    // Until both sides have done their share alongside the other.
    for (int block = 0; block < 2000 || rounds.load() < 100000; ++block)
    {
        b.process(e);
        for (size_t i = 0; i < b.outLeft.size(); ++i)
            for (float y : {b.outLeft[i], b.outRight[i]})
                if (!std::isfinite(y) && notFinite++ == 0)
                {
                    badBlock = block;
                    badSample = i;
                    badValue = y;
                }
    }
    done = true;
    main.join();

    EXPECT_EQ(notFinite, 0) << "first in block " << badBlock << ", sample " << badSample << ": "
                            << badValue;
    EXPECT_EQ(changed, 0) << "first: parameter " << changedIndex << " set to " << changedSet
                          << " read back as " << changedRead;
}

} // namespace
