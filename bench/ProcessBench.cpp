// Speed of the signal path, measured from outside as a VST 2.4 host calls it:
// through the AEffect record's processReplacing, 64-frame stereo blocks at 48 kHz,
// every effect created with the floating-point mode a process starts with (no
// flush to zero), time taken as the thread's CPU time.
//
// Every case reports its cost in units of one dependent single-precision
// multiply, measured alongside it (a chain after each window).
// Each filter step has a chain of five dependent operations and a sample takes two
// steps, so no bit-exact implementation can take much less than ten such latencies
// per frame; the unit makes figures from different machines and clock speeds
// comparable. BM_FilterStepsOnly runs just that chain, the floor on the machine at
// hand.
//
// BM_Decay follows the cost of 100 ms windows through 2 s of noise and the 10 s of
// silence after it, the part where filters ring down towards subnormal numbers.
// Each window's figure is the least of several repetitions, which keeps the load
// of other processes out of it; "music" is the median window of the noise.
//
// The machine's load shows in the figures: take them on an otherwise idle machine
// and compare medians of --benchmark_repetitions=5 or more.
//
// Counters:
//   ns_per_frame      thread CPU time per stereo frame
//   latencies         the same in units of the dependent multiply's latency
//   fastest_...       the fastest window, in units of the fastest chain: the
//                     figures least disturbed by other processes
//   realtime_x48k     how many times faster than real time at 48 kHz
#include "BrenntQuad.h"
#include "Corlin.h"

#include <benchmark/benchmark.h>

#include <xmmintrin.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kBlock = 64;
constexpr float kRate = 48000.f;
constexpr int kWindowBlocks = 75; // 100 ms
constexpr int kWindowFrames = kWindowBlocks * kBlock;
// The floating-point control word of a newly started process.
constexpr unsigned kProcessStartMode = 0x1F80u;

double threadNs()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

//-------------------------------------------------------------------------------------------------
// The unit

constexpr int kChain = 1 << 16;

// A chain of dependent multiplies. The factor comes through DoNotOptimize, so the
// compiler can neither fold it nor reorder the chain (no fast-math).
double runChain(float& x, float factor)
{
    const double start = threadNs();
    for (int i = 0; i < kChain; ++i)
        x = x * factor;
    benchmark::DoNotOptimize(x);
    return threadNs() - start;
}

// The unit on its own: the fastest of many chains, per multiply.
void BM_DependentMultiply(benchmark::State& state)
{
    float factor = 1.f;
    benchmark::DoNotOptimize(factor);
    float x = 1.5f;
    double best = 1e30;
    for (auto _ : state)
        best = std::min(best, runChain(x, factor) / kChain);
    state.counters["ns_per_multiply"] = best;
}
BENCHMARK(BM_DependentMultiply)->MinTime(0.5);

// Times a case window by window, with a chain of dependent multiplies after each
// window: the processor's clock and the machine's load change over a run, so the
// unit is measured alongside the case it divides.
struct Meter
{
    double ns = 0.;
    double fastest = 1e30; // the fastest window, the figure least disturbed by the load
    int64_t frames = 0;
    double unitNs = 0.;
    double fastestUnit = 1e30;
    int64_t multiplies = 0;
    float x = 1.5f;
    float factor = 1.f;

    Meter() { benchmark::DoNotOptimize(factor); }

    void add(double windowNs, int64_t windowFrames)
    {
        ns += windowNs;
        fastest = std::min(fastest, windowNs / static_cast<double>(windowFrames));
        frames += windowFrames;
        const double chain = runChain(x, factor);
        unitNs += chain;
        fastestUnit = std::min(fastestUnit, chain / kChain);
        multiplies += kChain;
    }

    void report(benchmark::State& state) const
    {
        const double perFrame = ns / static_cast<double>(frames);
        const double unit = unitNs / static_cast<double>(multiplies);
        state.counters["ns_per_frame"] = perFrame;
        state.counters["latencies"] = perFrame / unit;
        state.counters["fastest_ns_per_frame"] = fastest;
        state.counters["fastest_latencies"] = fastest / fastestUnit;
        state.counters["realtime_x48k"] = 1e9 / kRate / perFrame;
        state.SetItemsProcessed(frames);
    }
};

//-------------------------------------------------------------------------------------------------
// One effect as a VST 2.4 host drives it

struct Source
{
    std::vector<float> left, right;
};

// Music-like level: noise at about -12 dBFS, long enough not to repeat within a window.
Source noiseSource(unsigned seed)
{
    constexpr size_t kLength = 48000 + kBlock;
    Source s{std::vector<float>(kLength), std::vector<float>(kLength)};
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.25f, 0.25f);
    for (size_t i = 0; i < kLength; ++i)
    {
        s.left[i] = d(rng);
        s.right[i] = d(rng);
    }
    return s;
}

// Near the input limit, alternating sign: with drive the filters run away.
Source limitSource()
{
    Source s = noiseSource(11);
    for (size_t i = 0; i < s.left.size(); ++i)
        s.left[i] = s.right[i] = (i % 2 ? 3.99f : -3.99f) + 0.04f * s.left[i];
    return s;
}

Source silentSource()
{
    return {std::vector<float>(48000 + kBlock, 0.f), std::vector<float>(48000 + kBlock, 0.f)};
}

struct Host
{
    std::unique_ptr<Corlin> effect;
    AEffect* entry;
    std::vector<float> outL = std::vector<float>(kBlock), outR = std::vector<float>(kBlock);
    int64_t block = 0;

    Host(float knob, float drive, float reso)
    {
        _mm_setcsr(kProcessStartMode);
        effect = std::make_unique<Corlin>(nullptr);
        entry = effect->getAeffect();
        entry->dispatcher(entry, effSetSampleRate, 0, 0, nullptr, kRate);
        entry->dispatcher(entry, effSetBlockSize, 0, kBlock, nullptr, 0.f);
        entry->dispatcher(entry, effMainsChanged, 0, 1, nullptr, 0.f);
        entry->setParameter(entry, 0, knob);
        entry->setParameter(entry, 1, drive);
        entry->setParameter(entry, 2, reso);
    }

    void process(const Source& s)
    {
        const size_t offset = static_cast<size_t>(block * kBlock % 48000);
        float* in[2] = {const_cast<float*>(s.left.data()) + offset,
                        const_cast<float*>(s.right.data()) + offset};
        float* out[2] = {outL.data(), outR.data()};
        entry->processReplacing(entry, in, out, kBlock);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
        ++block;
    }

    // CPU time of one 100 ms window.
    double window(const Source& s)
    {
        const double start = threadNs();
        for (int i = 0; i < kWindowBlocks; ++i)
            process(s);
        return threadNs() - start;
    }
};

//-------------------------------------------------------------------------------------------------
// Steady cases: 100 ms windows, after two seconds that let the knob glide into its
// zone and the fades end.

enum Case
{
    kLowPass,
    kCentre,
    kHighPass,
    kDriveResoFull,
    kSweep,
    kWorst,
    kQuietFromStart,
    kSettledSilence,
};

struct Setting
{
    const char* name;
    float knob, drive, reso;
};

const Setting kSettings[] = {
    {"low-pass zone (knob 0.1)", 0.1f, 0.f, 0.5f},
    {"centre zone", 0.5f, 0.f, 0.5f},
    {"high-pass zone (knob 0.8)", 0.8f, 0.f, 0.5f},
    {"low-pass, drive and reso at 1", 0.1f, 1.f, 1.f},
    {"knob sweep", 0.f, 0.f, 0.5f},
    {"worst: knob jumping every block, drive and reso 1, input +-3.99", 0.3f, 1.f, 1.f},
    {"silence into an effect that never heard a sound", 0.1f, 0.f, 0.5f},
    {"settled silence: 10 s after noise, knob 0.1, reso 0.9", 0.1f, 0.f, 0.9f},
};

// The knob for block `n` of the sweep: 0 to 1 and back over 1500 blocks (2 s).
float sweepKnob(int64_t n)
{
    const int64_t p = n % 1500;
    return static_cast<float>(p < 750 ? p : 1500 - p) / 750.f;
}

void BM_Process(benchmark::State& state)
{
    const Case which = static_cast<Case>(state.range(0));
    const Setting& s = kSettings[which];
    state.SetLabel(s.name);
    Host host(s.knob, s.drive, s.reso);
    const Source music = which == kWorst ? limitSource() : noiseSource(7);
    const Source silence = silentSource();
    const Source& input = which == kQuietFromStart || which == kSettledSilence ? silence : music;
    std::mt19937 jumps(5);
    std::uniform_real_distribution<float> anywhere(0.f, 1.f);
    auto setKnob = [&] {
        if (which == kSweep)
            host.entry->setParameter(host.entry, 0, sweepKnob(host.block));
        else if (which == kWorst)
            host.entry->setParameter(host.entry, 0, anywhere(jumps));
    };
    // Parameters go in between blocks, as a host's automation does, inside the time.
    auto window = [&] {
        const double start = threadNs();
        for (int i = 0; i < kWindowBlocks; ++i)
        {
            setKnob();
            host.process(input);
        }
        return threadNs() - start;
    };

    // Two seconds first, so the knob glides into its zone and the fades end; for
    // the worst case, the share of output samples beyond the input limit and the
    // peak, over those two seconds.
    int64_t beyondFour = 0, samples = 0;
    float peak = 0.f;
    for (int i = 0; i < 20 * kWindowBlocks; ++i)
    {
        setKnob();
        host.process(which == kQuietFromStart ? silence : music);
        for (int j = 0; j < kBlock; ++j)
            for (float y : {host.outL[j], host.outR[j]})
            {
                beyondFour += std::fabs(y) > 4.f;
                peak = std::max(peak, std::fabs(y));
                ++samples;
            }
    }
    if (which == kSettledSilence)
        for (int i = 0; i < 100; ++i)
            host.window(silence);

    Meter meter;
    for (auto _ : state)
        meter.add(window(), kWindowFrames);
    meter.report(state);
    if (which == kWorst)
    {
        state.counters["share_beyond_4"] = static_cast<double>(beyondFour) / samples;
        state.counters["peak"] = peak;
    }
}
BENCHMARK(BM_Process)
    ->Arg(kLowPass)
    ->Arg(kCentre)
    ->Arg(kHighPass)
    ->Arg(kDriveResoFull)
    ->Arg(kSweep)
    ->Arg(kWorst)
    ->Arg(kQuietFromStart)
    ->Arg(kSettledSilence)
    ->MinTime(1.0);

// 128 instances, one block each in turn, as a host with many tracks: the cost per
// instance and frame against one instance alone (the low-pass case).
void BM_ManyInstances(benchmark::State& state)
{
    constexpr int kInstances = 128;
    state.SetLabel("128 instances, low-pass zone (knob 0.1)");
    std::vector<std::unique_ptr<Host>> hosts;
    for (int i = 0; i < kInstances; ++i)
        hosts.push_back(std::make_unique<Host>(0.1f, 0.f, 0.5f));
    const Source music = noiseSource(7);
    for (int i = 0; i < 2 * 48000 / kBlock; ++i)
        for (auto& h : hosts)
            h->process(music);
    Meter meter;
    for (auto _ : state)
    {
        const double start = threadNs();
        for (auto& h : hosts)
            h->process(music);
        meter.add(threadNs() - start, kInstances * kBlock);
    }
    meter.report(state);
}
BENCHMARK(BM_ManyInstances)->MinTime(1.0);

//-------------------------------------------------------------------------------------------------
// The decay after noise

void BM_Decay(benchmark::State& state)
{
    const float reso = static_cast<float>(state.range(0)) / 10.f;
    state.SetLabel(reso == 0.5f ? "knob 0.1, reso 0.5" : "knob 0.1, reso 0.9");
    constexpr int kNoiseWindows = 20;  // 2 s
    constexpr int kSilentWindows = 100; // 10 s
    constexpr int kRepetitions = 15;
    const Source music = noiseSource(7);
    const Source silence = silentSource();

    std::vector<double> best(kNoiseWindows + kSilentWindows, 1e30);
    double unitNs = 1e30; // the fastest chain, per multiply
    float x = 1.5f, factor = 1.f;
    benchmark::DoNotOptimize(factor);
    for (auto _ : state)
        for (int r = 0; r < kRepetitions; ++r)
        {
            Host host(0.1f, 0.f, reso);
            for (int w = 0; w < kNoiseWindows + kSilentWindows; ++w)
            {
                best[w] = std::min(best[w], host.window(w < kNoiseWindows ? music : silence));
                unitNs = std::min(unitNs, runChain(x, factor) / kChain);
            }
        }

    // Music: the median noise window, leaving out the first (the glide into the zone).
    std::vector<double> noise(best.begin() + 1, best.begin() + kNoiseWindows);
    std::nth_element(noise.begin(), noise.begin() + noise.size() / 2, noise.end());
    const double musicNs = noise[noise.size() / 2];
    const auto slowest = std::max_element(best.begin() + kNoiseWindows, best.end());
    double settled = 0.;
    for (int w = kNoiseWindows + kSilentWindows - 10; w < kNoiseWindows + kSilentWindows; ++w)
        settled += best[w] / 10.;

    state.counters["music_ns_per_frame"] = musicNs / kWindowFrames;
    state.counters["music_latencies"] = musicNs / kWindowFrames / unitNs;
    state.counters["slowest_window_ns_per_frame"] = *slowest / kWindowFrames;
    state.counters["slowest_window_x_music"] = *slowest / musicNs;
    state.counters["slowest_window_at_s"] =
        0.1 * static_cast<double>(slowest - (best.begin() + kNoiseWindows));
    state.counters["last_second_x_music"] = settled / musicNs;
}
BENCHMARK(BM_Decay)->Arg(5)->Arg(9)->Iterations(1);

//-------------------------------------------------------------------------------------------------
// The floor: nothing but the two dependent filter steps per frame, four filters in
// one register. Every bit-exact version has at least this chain.

void BM_FilterStepsOnly(benchmark::State& state)
{
    BrenntSVF filters[4];
    for (BrenntSVF& f : filters)
    {
        f.tune(1000.f, kRate, 0.505f);
        f.drive = 0.5f;
    }
    const BrenntQuad::Filters lanes = {&filters[0], &filters[1], &filters[2], &filters[3]};
    BrenntQuad q = BrenntQuad::load(lanes);
    const Float4 drive = BrenntQuad::loadDrive(lanes);
    std::vector<float> input(kWindowFrames), output(kWindowFrames);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> d(-0.25f, 0.25f);
    for (float& x : input)
        x = d(rng);

    Meter meter;
    for (auto _ : state)
    {
        const double start = threadNs();
        for (int i = 0; i < kWindowFrames; ++i)
        {
            const Float4 x(input[static_cast<size_t>(i)]);
            q.step(x, drive);
            q.step(x, drive);
            _mm_store_ss(&output[static_cast<size_t>(i)], q.band.v);
        }
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
        meter.add(threadNs() - start, kWindowFrames);
    }
    meter.report(state);
}
BENCHMARK(BM_FilterStepsOnly)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
