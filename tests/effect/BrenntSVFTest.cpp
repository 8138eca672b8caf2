/*
 * Checks the filter's tuning against stored single-precision figures, the bit pattern of its pi
 * constant, and how processing behaves on silence, on a constant input and over one sample. Each
 * test builds a fresh filter, tunes it first, then reads its public fields (low, band, high, freq,
 * damp) directly.
 */
#include "BrenntSVF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

TEST(BrenntSVF, TuningMatchesTheSinglePrecisionFigures)
{
    struct Row
    {
        // Expected freq and damp are exact float results compared with EXPECT_EQ, so any change in
        // the order or precision of the tuning arithmetic fails a row.
        float cutoff, rate, resonance, freq, damp;
    } rows[] = {
        {5550.f, 44100.f, 0.505f, 0.39280942f, 0.31401837f},
        {10000.f, 44100.f, 0.505f, 0.69745886f, 0.31401837f},
        {17154.f, 44100.f, 0.01f, 1.1475569f, 1.1690545f}, // 1/s - s wins
        {40000.f, 44100.f, 0.505f, 1.4144512f, 0.31401837f}, // the quarter-pi cap
        {5550.f, 44100.f, 1.f, 0.39280942f, 0.f},             // no damping at all
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(testing::Message() << r.cutoff << " Hz, resonance " << r.resonance);
        BrenntSVF f;
        // Nonzero state is set before tuning so that a tune that reset or touched low and band
        // would show up.
        f.low = 0.25f;
        f.band = -0.5f;
        f.tune(r.cutoff, r.rate, r.resonance);
        EXPECT_EQ(f.freq, r.freq);
        EXPECT_EQ(f.damp, r.damp);
        EXPECT_EQ(f.low, 0.25f) << "tuning leaves the state alone";
        EXPECT_EQ(f.band, -0.5f);
    }
}

TEST(BrenntSVF, PiIsOneUnitBelowTheNearestFloat)
{
    uint32_t bits;
    std::memcpy(&bits, &kSvfPi, sizeof(bits));
    // The raw bits are compared rather than the float, so the constant is pinned exactly and not
    // within a tolerance.
    EXPECT_EQ(bits, 0x40490FDAu);
}

TEST(BrenntSVF, SilenceStaysSilentWhateverTheDrive)
{
    for (float drive : {0.f, 0.5f, 1.f})
    {
        BrenntSVF f;
        f.drive = drive;
        f.tune(10000.f, 44100.f, 0.505f);
        for (int i = 0; i < 100; ++i)
        {
            const BrenntSVF::Output out = f.processSample(0.f);
            ASSERT_EQ(out.low, 0.f);
            ASSERT_EQ(out.high, 0.f);
        }
    }
}

TEST(BrenntSVF, ConstantInputSettlesToLowPassOnly)
{
    BrenntSVF f;
    f.tune(1000.f, 44100.f, 0.505f);
    BrenntSVF::Output out{};
    // 20000 samples at a 1000 Hz cutoff give the state time to settle within 1e-6 of the constant
    // input.
    for (int i = 0; i < 20000; ++i)
        out = f.processSample(0.75f);
    EXPECT_NEAR(f.low, 0.75f, 1e-6f);
    EXPECT_NEAR(f.band, 0.f, 1e-6f);
    EXPECT_NEAR(f.high, 0.f, 1e-6f);
    EXPECT_NEAR(out.low, 0.75f, 1e-6f);
}

TEST(BrenntSVF, OneSampleIsTheMeanOfTwoSteps)
{
    BrenntSVF a, b;
    a.drive = b.drive = 0.3f;
    a.tune(3000.f, 48000.f, 0.7f);
    b.tune(3000.f, 48000.f, 0.7f);
    // One processSample on a must equal two step calls on b with the same input: its outputs are
    // the mean of the two steps' low and high, and band ends where the second step left it.
    const BrenntSVF::Output out = a.processSample(0.6f);
    b.step(0.6f);
    const float low1 = b.low, high1 = b.high;
    b.step(0.6f);
    EXPECT_EQ(out.low, 0.5f * (low1 + b.low));
    EXPECT_EQ(out.high, 0.5f * (high1 + b.high));
    EXPECT_EQ(a.band, b.band);
}

} // namespace
