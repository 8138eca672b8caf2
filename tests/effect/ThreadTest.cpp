#include "CorlinProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

// One thread processes while another sets parameters and asks for texts, as a
// host's audio and main threads do.
TEST(Threads, ParametersAndTextsWhileAudioRuns)
{
    CorlinProbe e;
    std::atomic<bool> done{false};
    std::thread main([&] {
        char text[2048];
        for (int i = 0; !done.load(); ++i)
        {
            const float v = static_cast<float>(i % 101) / 100.f;
            e.setParameter(i % 4, v);
            e.getParameter(i % 4);
            e.getParameterDisplay(i % 4, text);
            std::memcpy(text, &v, sizeof(v));
            e.vendorSpecific(vstFourCC('s', 'V', '2', 'S'), i % 4, text, 0.f);
        }
    });
    StereoBlock b(256);
    for (size_t i = 0; i < b.left.size(); ++i)
        b.left[i] = b.right[i] = std::sin(0.01f * i);
    for (int block = 0; block < 2000; ++block)
    {
        b.process(e);
        ASSERT_TRUE(std::isfinite(b.outLeft[0]));
    }
    done = true;
    main.join();
}

} // namespace
