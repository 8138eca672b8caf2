/*
 * Tests of the effect's audio path, run through CorlinProbe, which exposes the effect's inner
 * state (zone, knobSmoothed, coefCounter, the fade counters and the four filters) so the tests can
 * check it directly. Most tests fill a StereoBlock and call its process method. Others call
 * processReplacing with hand-built pointer arrays, to cover null, aliased and single-input
 * buffers. Parameter 0 moves the knob that picks the zone, and parameter 3 switches bypass. Each
 * test builds a fresh probe, so no state carries from one test to the next.
 */
#include "CorlinProbe.h"
#include "RealtimeCheck.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

namespace {

// Gives uniform noise in [-amplitude, amplitude] from a fixed seed, so every run sees the same
// input. Tests pass different seeds to give the left and right channels unrelated signals.
std::vector<float> noise(size_t n, float amplitude, unsigned seed = 1)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    std::vector<float> v(n);
    for (float& x : v)
        x = d(rng);
    return v;
}

// Processes one sample at a time; state carries across calls exactly as within one block.
void processSample(AudioEffect& e, float inL, float inR, float& outL, float& outR)
{
    // Points the one-frame call straight at the caller's locals, so the effect's output lands in
    // outL and outR.
    float* in[2] = {&inL, &inR};
    float* out[2] = {&outL, &outR};
    e.processReplacing(in, out, 1);
}

// An untouched probe sits in the centre zone and must pass input through exactly. The amplitude of
// 3 stays inside the ±4 limit shown in the next test.
TEST(SignalPath, NewEffectIsDry)
{
    CorlinProbe e;
    StereoBlock b(4000);
    b.left = noise(4000, 3.f, 1);
    b.right = noise(4000, 3.f, 2);
    b.process(e);
    EXPECT_EQ(b.outLeft, b.left);
    EXPECT_EQ(b.outRight, b.right);
}

// Out-of-range samples are clamped to ±4, and NaN becomes +4. After processing, left[0] is still 5
// and left[2] is still NaN, so the limit is applied to the effect's own copy and the host's input
// buffer keeps its values.
TEST(SignalPath, LimitsInputWithoutWritingTheHostBuffer)
{
    CorlinProbe e;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    StereoBlock b(5);
    b.left = {5.f, -7.f, nan, inf, -inf};
    b.right = {-7.f, nan, 5.f, 4.f, -4.f};
    // Traced per sample: 5→4, -7→-4, NaN→4, inf→4, -inf→-4.
    const std::vector<float> expectLeft = {4.f, -4.f, 4.f, 4.f, -4.f};
    const std::vector<float> expectRight = {-4.f, 4.f, 4.f, 4.f, -4.f};
    b.process(e);
    EXPECT_EQ(b.outLeft, expectLeft);
    EXPECT_EQ(b.outRight, expectRight);
    EXPECT_EQ(b.left[0], 5.f);
    EXPECT_TRUE(std::isnan(b.left[2]));
}

// Each row gives a host rate, the rate the effect processes at, and the fade length. The fade is
// 12 ms of the processing rate, truncated: 44100×0.012=529.2→529, 48000→576, 44000→528. Hosts at
// 22050 and 32000 are processed at 44100. For huge rates the fade saturates at 2147483520, the
// largest float below 2^31.
TEST(SignalPath, FadeLengthPerHostRate)
{
    struct Row
    {
        float host, rate;
        int fade;
    } rows[] = {{22050.f, 44100.f, 529}, {32000.f, 44100.f, 529}, {44000.f, 44000.f, 528},
                {44100.f, 44100.f, 529}, {48000.f, 48000.f, 576},  {96000.f, 96000.f, 1152},
                {192000.f, 192000.f, 2304},
                // Rates no host means: treated as a low rate, or the longest fade an int holds.
                {std::numeric_limits<float>::quiet_NaN(), 44100.f, 529},
                {std::numeric_limits<float>::infinity(), 44100.f, 529},
                {-std::numeric_limits<float>::infinity(), 44100.f, 529},
                {-48000.f, 44100.f, 529}, {0.f, 44100.f, 529},
                {1e30f, 1e30f, 2147483520},
                {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), 2147483520}};
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.host);
        CorlinProbe e;
        e.setSampleRate(r.host);
        // The rate-derived values are checked only after resume, which is where the rate set just
        // before takes effect.
        e.resume();
        EXPECT_EQ(e.processRate, r.rate);
        EXPECT_EQ(e.fadeLength, r.fade);
        EXPECT_EQ(e.lowFade, r.fade);
        EXPECT_EQ(e.highFade, r.fade);
        EXPECT_EQ(e.zone, 1);

        // Filtering at that rate stays finite, through a zone change and its fade.
        e.setParameter(0, 0.1f);
        StereoBlock b(3000);
        b.left = noise(3000, 1.f, 12);
        b.right = noise(3000, 1.f, 13);
        b.process(e);
        EXPECT_EQ(e.zone, 0);
        for (size_t i = 0; i < b.left.size(); ++i)
        {
            ASSERT_TRUE(std::isfinite(b.outLeft[i])) << i;
            ASSERT_TRUE(std::isfinite(b.outRight[i])) << i;
        }
    }
}

// Moves the knob and watches the zone change and the fade, one sample at a time.
TEST(SignalPath, ZoneChangeAndFadeIn)
{
    struct Row
    {
        float target;
        int zone;
    } rows[] = {{0.f, 0}, {1.f, 2}};
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.target);
        CorlinProbe e;
        const std::vector<float> in = noise(3000, 1.f, 7);
        e.setParameter(0, r.target);
        int crossed = -1, changed = -1;
        for (int i = 0; i < 3000; ++i)
        {
            float outL, outR;
            processSample(e, in[i], in[i], outL, outR);
            // Leaving the centre means going strictly below 0.45 or strictly above 0.55. The
            // bounds themselves belong to the centre, as the next test checks.
            const bool outside = r.zone == 0 ? e.knobSmoothed < 0.45f : e.knobSmoothed > 0.55f;
            if (crossed < 0 && outside)
            {
                // The crossing is counted 1-based, so 211 means the 211th sample processed.
                crossed = i + 1;
                if (r.zone == 0)
                {
                    char text[32];
                    std::snprintf(text, sizeof(text), "%.7g", e.knobSmoothed);
                    // The smoothed value is printed with seven significant digits, so the check
                    // pins the exact smoothing curve and not just the side of the bound.
                    EXPECT_STREQ(text, "0.4499231");
                }
            }
            if (changed < 0 && e.zone == r.zone)
            {
                changed = i;
                // The fade starts fully dry, so the sample on which the zone changes still equals
                // its input exactly.
                EXPECT_EQ(outL, in[i]) << "the first filtered sample equals the dry one";
                EXPECT_EQ(outR, in[i]);
            }
            if (changed >= 0)
            {
                const int fade = r.zone == 0 ? e.lowFade : e.highFade;
                // The fade counter drops by one per sample from fadeLength-1 and stops at zero.
                // With fadeLength 529 it reads 528 at the change, 0 at 528 samples later, and
                // stays 0 after that.
                ASSERT_EQ(fade, std::max(0, e.fadeLength - (i - changed) - 1));
            }
        }
        EXPECT_EQ(crossed, 211);
        // The zone follows at the next coefficient update: every 25th sample.
        EXPECT_GE(changed, crossed - 1);
        EXPECT_LT(changed, crossed + 25);
        // Updates fall on 0-based indices 24, 49, 74 and so on. With crossed at 211, the only
        // index in [210, 235] that fits is 224.
        EXPECT_EQ((changed + 1) % 25, 0);
    }
}

TEST(SignalPath, ExactBoundsAreTheCentreZone)
{
    for (float knob : {0.45f, 0.55f})
    {
        SCOPED_TRACE(knob);
        CorlinProbe e;
        // Setting the smoothed value as well as the target removes smoothing, so the knob rests
        // exactly on the bound for the whole block.
        e.knobSmoothed = knob;
        e.setParameter(0, knob);
        StereoBlock b(200);
        b.left = noise(200, 1.f, 3);
        b.right = noise(200, 1.f, 4);
        b.process(e);
        EXPECT_EQ(e.zone, 1);
        EXPECT_EQ(b.outLeft, b.left);
        EXPECT_EQ(b.outRight, b.right);
    }
}

// After suspend and resume the zone is back at the centre while the smoothed knob keeps its value.
// The samples up to the next coefficient update therefore stay dry. For example, a coefCounter of
// 10 gives 15 dry samples, and the update on the 15th restores zone 0.
TEST(SignalPath, ResumeReturnsToDryUntilTheNextUpdate)
{
    CorlinProbe e;
    e.setParameter(0, 0.1f);
    StereoBlock warm(3000);
    warm.left = warm.right = noise(3000, 1.f, 5);
    warm.process(e);
    ASSERT_EQ(e.zone, 0);
    e.suspend();
    e.resume();
    EXPECT_EQ(e.zone, 1);
    const int dryCount = 25 - e.coefCounter;
    StereoBlock b(dryCount);
    b.left = b.right = noise(dryCount, 1.f, 6);
    b.process(e);
    EXPECT_EQ(b.outLeft, b.left);
    EXPECT_EQ(b.outRight, b.right);
    EXPECT_EQ(e.zone, 0) << "the update on the last of these samples changes the zone";
}

// Two probes share their parameters, and only one is bypassed for a block in between. Bypass
// copies input bit for bit, NaN and values beyond ±4 included. Afterwards the bypassed probe must
// match the reference, which never saw that block, so bypass leaves the filter state untouched.
TEST(SignalPath, BypassCopiesExactlyAndResumesFromTheFrozenState)
{
    CorlinProbe reference, bypassed;
    for (CorlinProbe* e : {&reference, &bypassed})
    {
        e->setParameter(0, 0.2f);
        e->setParameter(1, 0.3f);
    }
    StereoBlock first(1000), second(1000);
    first.left = noise(1000, 2.f, 8);
    first.right = noise(1000, 2.f, 9);
    second.left = noise(1000, 2.f, 10);
    second.right = noise(1000, 2.f, 11);

    StereoBlock a = first;
    a.process(reference);
    StereoBlock b = first;
    b.process(bypassed);

    bypassed.setParameter(3, 1.f);
    StereoBlock during(4);
    during.left = {5.f, -7.f, 0.25f, std::numeric_limits<float>::quiet_NaN()};
    during.right = {1.f, 2.f, 3.f, 4.5f};
    during.process(bypassed);
    EXPECT_EQ(during.outLeft[0], 5.f);
    EXPECT_EQ(during.outLeft[1], -7.f);
    EXPECT_TRUE(std::isnan(during.outLeft[3]));
    EXPECT_EQ(during.outRight, during.right);
    bypassed.setParameter(3, 0.f);

    StereoBlock c = second;
    c.process(reference);
    StereoBlock d = second;
    d.process(bypassed);
    EXPECT_EQ(c.outLeft, d.outLeft);
    EXPECT_EQ(c.outRight, d.outRight);
}

// With a null second input on the first call, rightChannel becomes 0 and stays 0, so later calls
// read input 0 for both channels even when a second buffer is given. out0 must equal the
// reference's right output, and output 1 keeps its 99s.
TEST(SignalPath, NullSecondInputFeedsBothChannelsFromTheFirstForGood)
{
    CorlinProbe reference, e;
    for (CorlinProbe* x : {&reference, &e})
        x->setParameter(0, 0.3f);
    for (int block = 0; block < 3; ++block)
    {
        SCOPED_TRACE(block);
        std::vector<float> in = noise(512, 1.f, 20 + block), other = noise(512, 1.f, 40);
        std::vector<float> refL(512), refR(512), out0(512), out1(512, 99.f);
        float* refIn[2] = {in.data(), in.data()};
        float* refOut[2] = {refL.data(), refR.data()};
        reference.processReplacing(refIn, refOut, 512);
        // Only the first call leaves the second input out; later ones still use input 0.
        float* eIn[2] = {in.data(), block == 0 ? nullptr : other.data()};
        float* eOut[2] = {out0.data(), out1.data()};
        e.processReplacing(eIn, eOut, 512);
        EXPECT_EQ(e.rightChannel, 0);
        EXPECT_EQ(out0, refR);
        EXPECT_EQ(out1, std::vector<float>(512, 99.f)) << "output 1 is never written";
    }
}

TEST(SignalPath, OneInputFeedsBothOutputs)
{
    CorlinProbe reference, e;
    // After this call the effect reports a single input, as asserted next. The output must then
    // match feeding the same buffer to both channels, with rightChannel 1.
    e.vendorSpecific(vstFourCC('s', 'A', 'I', 'O'), 1, nullptr, 0.f);
    ASSERT_EQ(e.getAeffect()->numInputs, 1);
    for (CorlinProbe* x : {&reference, &e})
        x->setParameter(0, 0.8f);
    std::vector<float> in = noise(2048, 1.f, 50);
    std::vector<float> refL(2048), refR(2048), outL(2048), outR(2048);
    float* refIn[2] = {in.data(), in.data()};
    float* refOut[2] = {refL.data(), refR.data()};
    reference.processReplacing(refIn, refOut, 2048);
    float* eIn[1] = {in.data()};
    float* eOut[2] = {outL.data(), outR.data()};
    e.processReplacing(eIn, eOut, 2048);
    EXPECT_EQ(outL, refL);
    EXPECT_EQ(outR, refR);
    EXPECT_EQ(e.rightChannel, 1);
}

// Zero and negative frame counts must return without touching the output, the coefficient counter
// or the smoothed knob.
TEST(SignalPath, EmptyBlocksChangeNothing)
{
    CorlinProbe e;
    e.setParameter(0, 0.1f);
    // Warming up with 37 samples leaves the coefficient counter part-way through its cycle, so a
    // stray update would show in the counter.
    StereoBlock warm(37);
    warm.process(e);
    const int counter = e.coefCounter;
    const float knob = e.knobSmoothed;
    for (VstInt32 frames : {0, -1, -512})
    {
        float in = 1.f, out = 42.f;
        float* ins[2] = {&in, &in};
        float* outs[2] = {&out, &out};
        e.processReplacing(ins, outs, frames);
        EXPECT_EQ(out, 42.f);
    }
    EXPECT_EQ(e.coefCounter, counter);
    EXPECT_EQ(e.knobSmoothed, knob);
}

// A null input array, a null output array and null channel pointers must each be refused without
// writing through the one valid sample pointer.
TEST(SignalPath, NullBufferArraysAreRefused)
{
    CorlinProbe e;
    float sample = 1.f;
    float* one[2] = {&sample, &sample};
    float* none[2] = {nullptr, nullptr};
    e.processReplacing(nullptr, one, 1);
    e.processReplacing(one, nullptr, 1);
    e.processReplacing(one, none, 1);
    EXPECT_EQ(sample, 1.f);
}

TEST(SignalPath, InPlaceProcessingMatchesSeparateBuffers)
{
    CorlinProbe separate, inPlace;
    for (CorlinProbe* e : {&separate, &inPlace})
    {
        e->setParameter(0, 0.15f);
        e->setParameter(2, 0.9f);
    }
    for (int block = 0; block < 8; ++block)
    {
        StereoBlock a(300);
        a.left = noise(300, 1.f, 60 + block);
        a.right = noise(300, 1.f, 80 + block);
        std::vector<float> l = a.left, r = a.right;
        a.process(separate);
        // Using the same array for input and output makes the effect read and write the same
        // memory. Over eight blocks, with state carried, the result must match separate buffers.
        float* io[2] = {l.data(), r.data()};
        inPlace.processReplacing(io, io, 300);
        ASSERT_EQ(a.outLeft, l);
        ASSERT_EQ(a.outRight, r);
    }
}

// Drive, a cutoff near 10 kHz and input near the limit make the cubic term diverge.
TEST(SignalPath, DivergingFilterNeverReachesTheOutput)
{
    BrenntSVF raw;
    raw.drive = 0.5f;
    // Drives the filter alone with drive 0.5, tuned near 10 kHz at 44100 with resonance 0.505, and
    // feeds it a ±3.99 square wave. The filter must blow up here; otherwise the finite output
    // checked below proves nothing.
    raw.tune(9893.f, 44100.f, 0.505f);
    bool rawBroke = false;
    for (int i = 0; i < 2000 && !rawBroke; ++i)
    {
        const BrenntSVF::Output out = raw.processSample(i % 2 ? 3.99f : -3.99f);
        rawBroke = !std::isfinite(out.low) || !std::isfinite(out.high);
    }
    ASSERT_TRUE(rawBroke) << "the fixture must drive the plain arithmetic past its limits";

    CorlinProbe e;
    e.setParameter(0, 0.449f);
    e.setParameter(1, 0.5f);
    StereoBlock b(48000);
    for (size_t i = 0; i < b.left.size(); ++i)
        b.left[i] = b.right[i] = (i % 2) ? 3.99f : -3.99f;
    b.process(e);
    for (size_t i = 0; i < b.left.size(); ++i)
    {
        ASSERT_TRUE(std::isfinite(b.outLeft[i])) << i;
        ASSERT_TRUE(std::isfinite(b.outRight[i])) << i;
    }
}

TEST(SignalPath, OutputStaysFiniteForAnyInputAndParameters)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The pool mixes ordinary values, values past the ±4 limit, huge values, NaN and the
    // infinities, for use both as parameters and as input samples.
    const float values[] = {0.f, 0.25f, 0.449f, 0.5f, 1.f, -1.f, 7.f, 1e30f, -1e30f, nan, inf, -inf};
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> pick(0, sizeof(values) / sizeof(values[0]) - 1);
    std::uniform_real_distribution<float> sample(-6.f, 6.f);
    std::unique_ptr<CorlinProbe> e;
    StereoBlock b(256);
    for (int block = 0; block < 400; ++block)
    {
        if (block % 50 == 0)
            e = std::make_unique<CorlinProbe>(); // now and then a fresh effect, so NaN knobs do not stick
        if (block % 4 == 0)
            e->setParameter(block / 4 % 3, values[pick(rng)]);
        for (size_t i = 0; i < b.left.size(); ++i)
        {
            // Every 37th left sample comes from the pool of extreme values, and every other sample
            // is ordinary noise within ±6.
            b.left[i] = (i % 37 == 0) ? values[pick(rng)] : sample(rng);
            b.right[i] = sample(rng);
        }
        b.process(*e);
        for (size_t i = 0; i < b.left.size(); ++i)
        {
            ASSERT_TRUE(std::isfinite(b.outLeft[i])) << block << ":" << i;
            ASSERT_TRUE(std::isfinite(b.outRight[i])) << block << ":" << i;
        }
    }
}

// Silence long enough to fill any per-frame memory, a restart, and silence again
// (a replay cache once wrote past its end here).
TEST(SignalPath, SilenceAcrossARestartStaysSilent)
{
    CorlinProbe e; // the knob at its default, the centre zone
    StereoBlock b(64);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        for (int block = 0; block < 48; ++block) // 3072 frames
        {
            b.process(e);
            for (size_t i = 0; i < b.left.size(); ++i)
            {
                ASSERT_EQ(b.outLeft[i], 0.f);
                ASSERT_EQ(b.outRight[i], 0.f);
            }
        }
        // Restarting between rounds of silence checks that resume leaves no state that makes
        // output from silence.
        e.suspend();
        e.resume();
    }
}

// After noise the filters ring down. With results below the smallest normal number
// flushed to zero, whatever mode the host runs in, no state and no output of the
// decay is ever subnormal (where many processors compute a hundred times slower).
TEST(SignalPath, DecayNeverEntersSubnormalNumbers)
{
    // FLT_MIN is the smallest normal float, so a value passes only if it is zero or normal.
    auto normalOrZero = [](float v) { return v == 0.f || std::fabs(v) >= FLT_MIN; };
    for (float reso : {0.5f, 0.9f})
    {
        SCOPED_TRACE(reso);
        CorlinProbe e;
        e.setSampleRate(48000.f);
        e.resume();
        e.setParameter(0, 0.1f);
        e.setParameter(2, reso);
        StereoBlock b(4800);
        for (int block = 0; block < 120; ++block) // 2 s of noise, 10 s of silence
        {
            b.left = block < 20 ? noise(4800, 0.5f, 30 + block) : std::vector<float>(4800, 0.f);
            b.right = block < 20 ? noise(4800, 0.5f, 60 + block) : std::vector<float>(4800, 0.f);
            b.process(e);
            // The state of all four filters is checked after each block as well as the output,
            // because a subnormal can sit in the state while the output still looks clean.
            for (const BrenntSVF* f : {&e.lowLeft, &e.lowRight, &e.highLeft, &e.highRight})
                ASSERT_TRUE(normalOrZero(f->low) && normalOrZero(f->band) && normalOrZero(f->high))
                    << "block " << block << ": " << f->low << " " << f->band << " " << f->high;
            for (size_t i = 0; i < b.left.size(); ++i)
                ASSERT_TRUE(normalOrZero(b.outLeft[i]) && normalOrZero(b.outRight[i]))
                    << "block " << block << " sample " << i;
        }
    }
}

// Limiting selects, it does not compute: a subnormal input passes the dry centre
// zone with its bits, while the filters read it as zero.
TEST(SignalPath, CentreZonePassesSubnormalInputUnchanged)
{
    CorlinProbe e;
    StereoBlock b(4);
    b.left = {1e-41f, -3e-43f, std::numeric_limits<float>::denorm_min(), -0.f};
    b.right = {-1e-40f, 0.f, 5e-39f, 1e-45f};
    b.process(e);
    // memcmp compares bit patterns, so -0 and the sign and bits of each subnormal must survive the
    // centre zone.
    EXPECT_EQ(std::memcmp(b.outLeft.data(), b.left.data(), 4 * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(b.outRight.data(), b.right.data(), 4 * sizeof(float)), 0);
}

// Every way into the effect's arithmetic, and every way out of processReplacing,
// leaves the host's floating-point control and status word as the host set it.
TEST(SignalPath, HostFloatingPointModeSurvivesEveryEntry)
{
    const unsigned modes[] = {0x1F80u, 0x9FC0u, 0x9F80u, 0x1FC0u, 0x7F80u, 0x1F80u | 0x3Fu};
    float left[64], right[64], outL[64], outR[64];
    for (int i = 0; i < 64; ++i)
        left[i] = right[i] = 1e-39f * static_cast<float>(i % 3) + (i % 5 == 0 ? 0.5f : 0.f);
    float* ins[2] = {left, right};
    float* outs[2] = {outL, outR};
    struct Entry
    {
        const char* name;
        void (*call)(CorlinProbe&, float**, float**);
    } entries[] = {
        {"processReplacing", [](CorlinProbe& e, float** i, float** o) { e.processReplacing(i, o, 64); }},
        {"processReplacing, no frames",
         [](CorlinProbe& e, float** i, float** o) { e.processReplacing(i, o, 0); }},
        {"processReplacing, bypassed",
         [](CorlinProbe& e, float** i, float** o) {
             e.setParameter(3, 1.f);
             e.processReplacing(i, o, 64);
             e.setParameter(3, 0.f);
         }},
        {"processReplacing, no buffers",
         [](CorlinProbe& e, float**, float** o) { e.processReplacing(nullptr, o, 64); }},
        {"resume", [](CorlinProbe& e, float**, float**) { e.resume(); }},
        {"initFilters", [](CorlinProbe& e, float**, float**) { e.initFilters(); }},
    };
    for (const Entry& entry : entries)
        for (unsigned mode : modes)
        {
            SCOPED_TRACE(::testing::Message() << entry.name << ", mode " << std::hex << mode);
            CorlinProbe e;
            e.setParameter(0, 0.2f);
            // A first block runs before the control word is set, so each entry works on filters
            // that already hold state.
            e.processReplacing(ins, outs, 64);
            const unsigned before = _mm_getcsr();
            // The test saves the word it had, sets the mode under test for the one entry, and puts
            // the saved word back before checking. This keeps the mode from leaking into later
            // checks or tests.
            _mm_setcsr(mode);
            entry.call(e, ins, outs);
            const unsigned after = _mm_getcsr();
            _mm_setcsr(before);
            EXPECT_EQ(after, mode);
        }
}

TEST(SignalPath, AudioPathNeitherAllocatesNorLocks)
{
    CorlinProbe e;
    StereoBlock b(512);
    b.left = noise(512, 1.f, 90);
    b.right = noise(512, 1.f, 91);
    char text[2048];
    RealtimeCheck::start();
    for (int block = 0; block < 40; ++block)
    {
        // Every fourth block sets parameter 1 instead of 0, with values cycling 0.0 to 0.9, so
        // parameter changes happen inside the checked span.
        e.setParameter(block % 4 == 3 ? 1 : 0, static_cast<float>(block % 10) / 10.f);
        b.process(e);
        float value = 0.3f;
        // The float's bytes are copied into the text buffer, which is the payload of the
        // vendor-specific call made on every block.
        std::memcpy(text, &value, sizeof(value));
        e.vendorSpecific(vstFourCC('s', 'V', '2', 'S'), block % 4, text, 0.f);
    }
    // Only what happens between start and stop is counted, so the effect and buffers built before
    // start do not count against the audio path.
    const RealtimeCheck::Counts counts = RealtimeCheck::stop();
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.locks, 0);
}

} // namespace
