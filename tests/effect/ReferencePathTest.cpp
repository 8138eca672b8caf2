// The optimized signal path against a plain scalar model of the same arithmetic,
// bit for bit, over long scenarios. The model below is deliberately naive: one
// sample at a time, one filter at a time, every number in single precision in the
// documented order, computed with results and inputs below the smallest normal
// number flushed to zero. It shares no code with the effect. Before each call into
// the effect the test sets another floating-point mode, as different hosts do.
#include "Corlin.h"
#include "RealtimeCheck.h"
#include "VendorTags.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

//-------------------------------------------------------------------------------------------------
// Floating-point modes

// The mode the model computes in: round to nearest, exceptions masked, flush to
// zero and denormals are zero.
constexpr unsigned kModelMode = 0x9FC0u;

// Modes a host may have set when it calls the effect, status flags included.
constexpr unsigned kHostModes[] = {
    0x1F80u,          // the processor's state as a process starts
    0x9FC0u,          // flush to zero and denormals are zero, as the model
    0x9F80u,          // flush to zero only
    0x1FC0u,          // denormals are zero only
    0x7F80u,          // round towards zero
    0x1F80u | 0x3Fu,  // every exception flag already raised
    0x1F00u,          // the invalid-operation exception unmasked: NaN arithmetic would trap
};

// Runs `call` under `mode` and answers the mode it left behind; the test's own
// arithmetic runs in kModelMode. Kept out of line so no arithmetic of the caller
// moves into the host's mode.
[[gnu::noinline]] unsigned underHostMode(unsigned mode, const std::function<void()>& call)
{
    _mm_setcsr(mode);
    call();
    const unsigned after = _mm_getcsr();
    _mm_setcsr(kModelMode);
    return after;
}

struct ModelModeScope
{
    const unsigned saved = _mm_getcsr();
    ModelModeScope() { _mm_setcsr(kModelMode); }
    ~ModelModeScope() { _mm_setcsr(saved); }
};

//-------------------------------------------------------------------------------------------------
// The model

struct ModelFilter
{
    float low = 0.f, band = 0.f, high = 0.f, freq = 0.f, damp = 0.f, drive = 0.f;

    void tune(float cutoff, float sampleRate, float resonance)
    {
        float ratio = cutoff / (2.f * sampleRate);
        if (!(ratio < 0.25f))
            ratio = 0.25f;
        const float theta = ratio * 3.1415925f;
        const float theta2 = theta * theta;
        const float s = ((theta2 * 0.00761f - 0.16605f) * theta2 + 1.f) * theta;
        freq = s + s;
        float d = 1.f / s - s;
        if (2.f < d)
            d = 2.f;
        const float r = 2.f - 2.f * std::sqrt(std::sqrt(resonance));
        if (r < d)
            d = r;
        damp = d;
    }

    void step(float x)
    {
        const float b = band;
        const float n = x - damp * b;
        low = low + freq * b;
        high = n - low;
        band = b - drive * (b * b * b) + freq * high;
    }

    static constexpr float kBound = 4294967296.f; // 2^32

    static bool within(float v) { return std::fabs(v) <= kBound; }

    // Returns false (and resets) when the band state or an output of this sample is
    // NaN or beyond the bound.
    bool sample(float x, float& lowOut, float& highOut)
    {
        step(x);
        const float low1 = low, high1 = high;
        step(x);
        lowOut = 0.5f * (low1 + low);
        highOut = 0.5f * (high1 + high);
        if (within(band) && within(lowOut) && within(highOut))
            return true;
        low = band = high = 0.f;
        lowOut = highOut = 0.f;
        return false;
    }
};

struct ModelMapper
{
    float minimum, maximum, logMinimum, logRange;

    ModelMapper(float lo, float hi)
        : minimum(lo), maximum(hi), logMinimum(logf(lo)), logRange(logf(hi) - logf(lo))
    {
    }

    float map(float v) const
    {
        const float e = expf(v * logRange + logMinimum);
        return e < minimum ? minimum : e > maximum ? maximum : e;
    }
};

struct Model
{
    ModelMapper lowMapper{80.f, 10000.f}, highMapper{80.f, 5000.f};
    ModelFilter lowLeft, lowRight, highLeft, highRight;
    float processRate = 44100.f;
    int fadeLength = 0, lowFade = 0, highFade = 0, zone = 1, coefCounter = 0;
    int rightChannel = 1, numInputs = 2;
    float knobTarget = 0.5f, knobSmoothed = 0.5f, resonance = 0.505f;
    bool bypassed = false;
    long resets = 0; // how often the divergence guard fired

    ModelFilter* all[4] = {&lowLeft, &lowRight, &highLeft, &highRight};

    Model()
    {
        ModelModeScope mode;
        resume(44100.f);
    }

    [[gnu::noinline]] void resume(float hostRate)
    {
        processRate = std::isfinite(hostRate) && hostRate >= 44000.f ? hostRate : 44100.f;
        fadeLength = static_cast<int>(std::min(std::floor(processRate * 0.012f), 2147483520.f));
        for (ModelFilter* f : all)
        {
            f->tune(5550.f, processRate, resonance);
            for (int i = 0; i < 32; ++i)
                f->step(0.f);
        }
        lowFade = highFade = fadeLength;
        zone = 1;
    }

    void setParameter(int index, float value)
    {
        if (!std::isfinite(value))
            return;
        if (index == 0)
            knobTarget = value;
        else if (index == 1)
            for (ModelFilter* f : all)
                f->drive = value;
        else if (index == 2)
            resonance = value * 0.99f + 0.01f;
        else if (index == 3)
            bypassed = value != 0.f;
    }

    static float limit(float x)
    {
        if (x >= -4.f && x <= 4.f)
            return x;
        return x < -4.f ? -4.f : 4.f;
    }

    static float clampCutoff(float c)
    {
        c = c > 17154.f ? 17154.f : c;
        return c < 20.f ? 20.f : c;
    }

    void update()
    {
        const int newZone = knobSmoothed < 0.45f ? 0 : knobSmoothed > 0.55f ? 2 : 1;
        if (newZone != zone)
        {
            if (newZone == 1 && zone == 2)
                highFade = 0;
            else if (newZone == 1 && zone == 0)
                lowFade = 0;
            zone = newZone;
        }
        const float lowC = clampCutoff(
            lowMapper.map(knobSmoothed < 0.45f ? knobSmoothed * 2.2222223f : 2.2222223f));
        lowLeft.tune(lowC, processRate, resonance);
        lowRight.tune(lowC, processRate, resonance);
        const float highC = clampCutoff(
            highMapper.map(zone == 2 ? knobSmoothed * 2.2222223f - 1.2222223f : -1.2222223f));
        highLeft.tune(highC, processRate, resonance);
        highRight.tune(highC, processRate, resonance);
    }

    [[gnu::noinline]] void process(const float* in0, const float* in1, float* out0, float* out1,
                                   int frames)
    {
        if (numInputs == 2 && !in1)
            rightChannel = 0;
        const float* inR = (rightChannel == 0 || numInputs == 1) ? in0 : in1;
        float* outR = rightChannel == 0 ? out0 : out1;
        if (bypassed)
        {
            for (int i = 0; i < frames; ++i)
            {
                out0[i] = in0[i];
                outR[i] = inR[i];
            }
            return;
        }
        for (int i = 0; i < frames; ++i)
        {
            const float xL = limit(in0[i]), xR = limit(inR[i]);
            float lpL, lpR, hpL, hpR, unused;
            resets += !lowLeft.sample(xL, lpL, unused);
            resets += !lowRight.sample(xR, lpR, unused);
            resets += !highLeft.sample(xL, unused, hpL);
            resets += !highRight.sample(xR, unused, hpR);

            if (knobSmoothed != knobTarget)
                knobSmoothed = knobSmoothed * 0.9995f + knobTarget * 0.0005f;
            if (coefCounter > 23)
            {
                update();
                coefCounter = 0;
            }
            else
                ++coefCounter;

            const float t = static_cast<float>(lowFade) / static_cast<float>(fadeLength);
            const float u = static_cast<float>(highFade) / static_cast<float>(fadeLength);
            float yL, yR;
            if (zone == 0)
            {
                yL = lpL, yR = lpR;
                if (lowFade > 0)
                {
                    yL = (1.f - t) * lpL + t * xL;
                    yR = (1.f - t) * lpR + t * xR;
                    --lowFade;
                }
                if (highFade < fadeLength)
                {
                    yL = yL + (1.f - u) * hpL;
                    yR = yR + (1.f - u) * hpR;
                    ++highFade;
                }
            }
            else if (zone == 2)
            {
                yL = hpL, yR = hpR;
                if (highFade > 0)
                {
                    yL = (1.f - u) * hpL + u * xL;
                    yR = (1.f - u) * hpR + u * xR;
                    --highFade;
                }
                if (lowFade < fadeLength)
                {
                    yL = yL + (1.f - t) * lpL;
                    yR = yR + (1.f - t) * lpR;
                    ++lowFade;
                }
            }
            else
            {
                yL = xL, yR = xR;
                if (lowFade < fadeLength)
                {
                    yL = t * xL + (1.f - t) * lpL;
                    yR = t * xR + (1.f - t) * lpR;
                    ++lowFade;
                }
                else if (highFade < fadeLength)
                {
                    yL = u * xL + (1.f - u) * hpL;
                    yR = u * xR + (1.f - u) * hpR;
                    ++highFade;
                }
            }
            out0[i] = yL;
            outR[i] = yR;
        }
    }
};

//-------------------------------------------------------------------------------------------------
// Scenarios

enum class Inputs
{
    Stereo,
    NullSecondInput, // the second input pointer is null in one early block
    OneInput,        // the host set one input through the vendor-specific call
};

enum class Signal
{
    Noise,     // noise with now and then a sample beyond the limit, NaN or infinite
    Diverging, // near the ±4 limit, alternating: makes the filters blow up with drive
    Bursts,    // noise bursts between long silences (zeros, negative zeros, subnormals)
};

enum class Schedule
{
    Sweep,      // the knob through all zones and back, jumps, drive, reso, bypass toggles
    Divergence, // knob just below 0.45 with high drive
    Hostile,    // parameter values outside 0..1 and NaN
    Settled,    // the knob held until it settles, reso and drive changing meanwhile
    DriveOnly,  // the knob held in the high-pass zone, drive through extreme values
    Runaway,    // drive and reso at 1, the knob jumping to a new place every block
};

struct Case
{
    const char* name;
    float rate;
    std::vector<int> blocks; // block sizes, used in turn
    bool inPlace;
    Inputs inputs;
    Signal signal;
    Schedule schedule;
    int frames;
    float resumeRate; // not 0: a restart at this rate half-way through
};

float sampleAt(Signal signal, std::mt19937& rng, long position)
{
    std::uniform_real_distribution<float> d(-1.f, 1.f);
    if (signal == Signal::Diverging)
        return (position % 2 ? 3.99f : -3.99f) + 0.01f * d(rng);
    if (signal == Signal::Bursts)
    {
        // First zeros of either sign into filters at rest: the sign of zero shows
        // in the high-pass output. Then the filters ring down into subnormal
        // numbers during the silences.
        if (position < 6000)
            return (position / 250) % 2 ? -0.f : 0.f;
        const long phase = position % 70000;
        if (phase >= 6000 && phase < 12000)
            return 0.8f * d(rng);
        if (phase >= 40000 && phase < 45000)
            return -0.f;
        if (phase >= 52000 && phase < 53000)
            return (position % 2 ? 1e-41f : -3e-43f);
        return 0.f;
    }
    static const float spikes[] = {5.f, -7.f, std::numeric_limits<float>::quiet_NaN(),
                                   std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(), 1e30f, 4.f, -4.f};
    if (position % 997 == 13)
        return spikes[(position / 997) % 8];
    const float level = 0.2f + 1.8f * static_cast<float>(position % 20000) / 20000.f;
    return level * d(rng);
}

struct Setting
{
    int index;
    float value;
};

// Parameter changes that take effect at the first block starting at or after `position`.
std::vector<Setting> settingsAt(Schedule schedule, long position, long previous)
{
    std::vector<Setting> out;
    auto crossed = [&](long period, long phase = 0) {
        // phase < period, so both quotients are of non-negative numbers
        return previous < 0 ||
               (position + period - phase) / period != (previous + period - phase) / period;
    };
    if (schedule == Schedule::Sweep)
    {
        static const float knobs[] = {0.5f, 0.3f,   0.f,  0.2f,  0.44f, 0.449f, 0.46f, 0.5f,
                                      0.56f, 0.7f, 1.f,   0.f,   1.f,   0.5f,   0.45f, 0.55f,
                                      0.9f, 0.45f, 0.05f, 0.62f, 0.5f};
        static const float drives[] = {0.f, 0.1f, 0.3f, 0.7f, 1.f, 0.f};
        static const float resos[] = {0.5f, 0.f, 1.f, 0.9f, 0.2f};
        if (crossed(6000))
            out.push_back({0, knobs[(position / 6000) % 21]});
        if (crossed(10000))
            out.push_back({1, drives[(position / 10000) % 6]});
        if (crossed(14000))
            out.push_back({2, resos[(position / 14000) % 5]});
        if (crossed(23000, 5000))
            out.push_back({3, 1.f});
        if (crossed(23000, 6500))
            out.push_back({3, 0.f});
    }
    else if (schedule == Schedule::Divergence)
    {
        if (previous < 0)
            out.push_back({0, 0.449f});
        if (crossed(15000))
            out.push_back({1, (position / 15000) % 2 ? 1.f : 0.25f});
    }
    else if (schedule == Schedule::Settled)
    {
        static const float knobs[] = {0.8f, 0.2f, 0.5f, 0.449f};
        static const float resos[] = {0.5f, 0.9f, 0.f, 1.f, 0.3f};
        if (crossed(50000))
            out.push_back({0, knobs[(position / 50000) % 4]});
        if (crossed(13000))
            out.push_back({2, resos[(position / 13000) % 5]});
        if (crossed(17000))
            out.push_back({1, (position / 17000) % 2 ? 0.6f : 0.f});
    }
    else if (schedule == Schedule::Runaway)
    {
        if (previous < 0)
        {
            out.push_back({1, 1.f});
            out.push_back({2, 1.f});
        }
        std::mt19937 jump(static_cast<unsigned>(position));
        out.push_back({0, std::uniform_real_distribution<float>(0.f, 1.f)(jump)});
    }
    else if (schedule == Schedule::DriveOnly)
    {
        static const float drives[] = {0.f,  1e30f, 0.5f, std::numeric_limits<float>::infinity(),
                                       0.f,  std::numeric_limits<float>::quiet_NaN(), 0.3f};
        if (previous < 0)
            out.push_back({0, 0.8f});
        if (crossed(9000))
            out.push_back({1, drives[(position / 9000) % 7]});
    }
    else
    {
        static const float values[] = {-0.5f, 1.5f, 2.f, 0.f, 1.f, 0.449f,
                                       std::numeric_limits<float>::quiet_NaN()};
        if (crossed(7000))
            out.push_back({static_cast<int>((position / 7000) % 3),
                           values[(position / 7000) % 7]});
    }
    return out;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b, int frames, int& at)
{
    if (std::memcmp(a.data(), b.data(), sizeof(float) * frames) == 0)
        return true;
    for (at = 0; at < frames; ++at)
        if (std::memcmp(&a[at], &b[at], sizeof(float)) != 0)
            break;
    return false;
}

struct Outcome
{
    long resets;    // how often the model's divergence guard fired
    float peak;     // the largest magnitude the effect wrote; NaN once it wrote a NaN
    long beyondFour; // output samples beyond ±4
    long samples;
};

// The larger of `peak` and the magnitude of `y`; a NaN, once met, stays.
float largerMagnitude(float peak, float y)
{
    if (std::isnan(peak))
        return peak;
    const float m = std::fabs(y);
    return m <= peak ? peak : m;
}

// Runs a case through the effect and the model and compares every output bit for bit;
// the effect neither allocates nor locks on any of its paths (fast, guarded, rerun),
// and every call leaves the host's floating-point mode as it found it. After the first
// failure the run goes on to its end unchecked, so the outcome covers the whole run.
Outcome runCase(const Case& c)
{
    const ModelModeScope modelMode;
    Corlin effect(nullptr);
    Model model;
    Outcome outcome{0, 0.f, 0, 0};
    bool checking = true;
    size_t call = 0;
    auto asHost = [&](const std::function<void()>& f) {
        const unsigned mode = kHostModes[call++ % std::size(kHostModes)];
        const unsigned after = underHostMode(mode, f);
        if (checking)
        {
            EXPECT_EQ(after, mode) << "the host's floating-point mode changed";
        }
    };
    effect.setSampleRate(c.rate);
    asHost([&] { effect.resume(); });
    model.resume(c.rate);
    if (c.inputs == Inputs::OneInput)
    {
        effect.vendorSpecific(vstFourCC('s', 'A', 'I', 'O'), 1, nullptr, 0.f);
        model.numInputs = 1;
    }

    std::mt19937 rng(static_cast<unsigned>(c.frames + c.blocks[0]));
    const int maxBlock = 4096;
    std::vector<float> inL(maxBlock), inR(maxBlock);
    std::vector<float> outL(maxBlock), outR(maxBlock), modelL(maxBlock), modelR(maxBlock);
    constexpr float kUntouched = 1234.5f;
    long position = 0, previous = -1;
    bool restarted = false;
    for (size_t block = 0; position < c.frames; ++block)
    {
        const int frames = c.blocks[block % c.blocks.size()];
        for (const Setting& s : settingsAt(c.schedule, position, previous))
        {
            effect.setParameter(s.index, s.value);
            model.setParameter(s.index, s.value);
        }
        if (c.resumeRate != 0.f && !restarted && position >= c.frames / 2)
        {
            restarted = true;
            asHost([&] { effect.suspend(); });
            effect.setSampleRate(c.resumeRate);
            asHost([&] { effect.resume(); });
            model.resume(c.resumeRate);
        }
        previous = position;

        for (int i = 0; i < frames; ++i)
        {
            inL[i] = sampleAt(c.signal, rng, position + i);
            inR[i] = sampleAt(c.signal, rng, position + i + 7);
        }
        const bool dropSecond = c.inputs == Inputs::NullSecondInput && block == 3;
        const float* modelR1 = dropSecond ? nullptr : inR.data();
        model.process(inL.data(), modelR1, modelL.data(), modelR.data(), frames);

        std::fill(outR.begin(), outR.end(), kUntouched);
        float* ins[2] = {inL.data(), dropSecond ? nullptr : inR.data()};
        float* outs[2] = {outL.data(), outR.data()};
        if (c.inPlace)
        {
            outs[0] = inL.data();
            if (!dropSecond && model.rightChannel == 1)
                outs[1] = inR.data();
        }
        RealtimeCheck::Counts counts{};
        asHost([&] {
            RealtimeCheck::start();
            effect.processReplacing(ins, outs, frames);
            counts = RealtimeCheck::stop();
        });
        const std::vector<float>& gotL = c.inPlace ? inL : outL;
        const std::vector<float>& gotR = outs[1] == inR.data() ? inR : outR;
        for (int i = 0; i < frames; ++i)
            for (float y : {gotL[i], model.rightChannel == 1 ? gotR[i] : 0.f})
            {
                outcome.peak = largerMagnitude(outcome.peak, y);
                outcome.beyondFour += std::fabs(y) > 4.f;
                ++outcome.samples;
            }

        if (checking)
        {
            EXPECT_EQ(counts.allocations, 0);
            EXPECT_EQ(counts.locks, 0);
            int at = -1;
            EXPECT_TRUE(sameBits(gotL, modelL, frames, at))
                << "left, block " << block << " sample " << position + at << ": " << gotL[at]
                << " vs " << modelL[at];
            if (model.rightChannel == 1)
                EXPECT_TRUE(sameBits(gotR, modelR, frames, at))
                    << "right, block " << block << " sample " << position + at << ": "
                    << gotR[at] << " vs " << modelR[at];
            else
                EXPECT_EQ(std::count(outR.begin(), outR.begin() + frames, kUntouched), frames)
                    << "output 1 is not written after a null input";
            checking = !::testing::Test::HasFailure();
        }
        position += frames;
    }
    outcome.resets = model.resets;
    return outcome;
}

std::vector<Case> cases()
{
    std::vector<Case> out;
    const float rates[] = {22050.f, 44100.f, 48000.f, 96000.f};
    const std::vector<int> sizes[] = {{1}, {7}, {25}, {512}, {4096}};
    for (float rate : rates)
        for (const std::vector<int>& size : sizes)
        {
            const int frames = size[0] == 1 ? 150000 : 300000;
            out.push_back({"sweep", rate, size, false, Inputs::Stereo, Signal::Noise,
                           Schedule::Sweep, frames, 0.f});
        }
    const std::vector<int> mixed = {512, 1, 100, 24, 25, 26, 4096, 3, 333, 49, 50, 0, 1000};
    out.push_back({"sweep, in place", 48000.f, mixed, true, Inputs::Stereo, Signal::Noise,
                   Schedule::Sweep, 300000, 0.f});
    out.push_back({"sweep, restart at another rate", 44100.f, mixed, false, Inputs::Stereo,
                   Signal::Noise, Schedule::Sweep, 200000, 96000.f});
    out.push_back({"null second input", 44100.f, mixed, false, Inputs::NullSecondInput,
                   Signal::Noise, Schedule::Sweep, 200000, 0.f});
    out.push_back({"null second input, in place", 48000.f, {512}, true,
                   Inputs::NullSecondInput, Signal::Noise, Schedule::Sweep, 200000, 0.f});
    out.push_back({"one input", 48000.f, mixed, false, Inputs::OneInput, Signal::Noise,
                   Schedule::Sweep, 200000, 0.f});
    out.push_back({"one input, in place", 22050.f, {7, 512}, true, Inputs::OneInput,
                   Signal::Noise, Schedule::Sweep, 200000, 0.f});
    out.push_back({"settled knob, restart at another rate", 44100.f, mixed, false,
                   Inputs::Stereo, Signal::Noise, Schedule::Settled, 150000, 96000.f});
    out.push_back({"settled knob, restart at a low rate", 96000.f, {512}, false,
                   Inputs::Stereo, Signal::Noise, Schedule::Settled, 170000, 22050.f});
    out.push_back({"sweep, restart at a rate that is not a number", 48000.f, mixed, false,
                   Inputs::Stereo, Signal::Noise, Schedule::Sweep, 100000,
                   std::numeric_limits<float>::quiet_NaN()});
    out.push_back({"sweep, restart at a rate too high for a fade", 48000.f, mixed, false,
                   Inputs::Stereo, Signal::Noise, Schedule::Sweep, 100000, 1e30f});
    out.push_back({"bursts and silence", 44100.f, mixed, false, Inputs::Stereo, Signal::Bursts,
                   Schedule::Settled, 350000, 0.f});
    out.push_back({"bursts and silence, restart", 48000.f, {64}, false, Inputs::Stereo,
                   Signal::Bursts, Schedule::Settled, 300000, 96000.f});
    out.push_back({"bursts and silence, sweep, in place", 96000.f, {512}, true, Inputs::Stereo,
                   Signal::Bursts, Schedule::Sweep, 300000, 0.f});
    out.push_back({"bursts and silence, hostile parameters", 22050.f, mixed, false,
                   Inputs::Stereo, Signal::Bursts, Schedule::Hostile, 300000, 0.f});
    out.push_back({"bursts and silence, extreme drive", 48000.f, mixed, false, Inputs::Stereo,
                   Signal::Bursts, Schedule::DriveOnly, 420000, 0.f});
    out.push_back({"hostile parameters", 44100.f, mixed, false, Inputs::Stereo, Signal::Noise,
                   Schedule::Hostile, 100000, 0.f});
    return out;
}

TEST(ReferencePath, BitIdenticalToThePlainModel)
{
    for (const Case& c : cases())
    {
        SCOPED_TRACE(::testing::Message() << c.name << " at " << c.rate << " Hz, blocks of "
                                          << c.blocks[0]);
        runCase(c);
        if (HasFailure())
            return;
    }
}

// The guard against the cubic term's divergence, in both the fast and the
// guarded rerun of a run: the model must really have reset filters here.
TEST(ReferencePath, DivergenceGuardIsBitIdentical)
{
    const float rates[] = {22050.f, 44100.f, 48000.f, 96000.f};
    const std::vector<int> sizes[] = {{1}, {7}, {25}, {512}, {4096}, {3, 25, 100, 1}};
    for (float rate : rates)
        for (const std::vector<int>& size : sizes)
        {
            SCOPED_TRACE(::testing::Message() << rate << " Hz, blocks of " << size[0]);
            const Case c{"divergence", rate, size, size[0] == 7, Inputs::Stereo,
                         Signal::Diverging, Schedule::Divergence, 60000, 0.f};
            const Outcome o = runCase(c);
            if (HasFailure())
                return;
            EXPECT_GT(o.resets, 0) << "the case must drive the filters past the bound";
        }
}

// Knob jumping every block with drive and reso at 1 and input near the limit:
// filters run away again and again. The guard cuts every runaway at 2^32, so no
// output passes two filter outputs plus the dry signal, and results stay exact.
TEST(ReferencePath, RunawayGrowthIsCutAtTheBound)
{
    const std::vector<int> sizes[] = {{64}, {7, 512, 25, 1}};
    for (const std::vector<int>& size : sizes)
    {
        SCOPED_TRACE(::testing::Message() << "blocks of " << size[0]);
        const Case c{"runaway", 48000.f, size, false, Inputs::Stereo, Signal::Diverging,
                     Schedule::Runaway, 200000, 0.f};
        const Outcome o = runCase(c);
        // The effect's own output, over the whole run, also where it departs from the model.
        EXPECT_LE(o.peak, 8589934592.f) << "2^33";
        if (HasFailure())
            return;
        EXPECT_GT(o.resets, 0);
    }
}

} // namespace
