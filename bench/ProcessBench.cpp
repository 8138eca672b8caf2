// Speed of the signal path: Corlin::processReplacing on 512-frame stereo blocks
// at 48 kHz.
//
// Besides the time per frame, every case reports its cost in units of one
// dependent single-precision multiply, measured in the same run
// (BM_DependentMultiply, registered first). Each filter step has a chain of five
// dependent operations and a sample takes two steps, so no bit-exact
// implementation can take much less than ten such latencies per frame; the unit
// makes figures from different machines and clock speeds comparable.
// BM_FilterStepsOnly runs just that chain, the floor on the machine at hand.
//
// The machine's load shows in the figures: compare medians of
// --benchmark_repetitions=5 or more, taken on an otherwise idle machine.
//
// Counters:
//   ns_per_frame      wall time per stereo frame
//   realtime_x48k     how many times faster than real time at 48 kHz
//   latencies         frames in units of the dependent multiply's latency
#include "BrenntQuad.h"
#include "Corlin.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kBlock = 512;
constexpr double kRate = 48000.;

// Wall time of one multiply in a dependent chain, in nanoseconds; 0 until measured.
double multiplyNs = 0.;

using Clock = std::chrono::steady_clock;

double elapsedNs(Clock::time_point start)
{
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

constexpr int kChain = 4096;

// A chain of dependent multiplies. The factor comes through DoNotOptimize, so the
// compiler can neither fold it nor reorder the chain (no fast-math).
double runChain(float& x, float factor)
{
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kChain; ++i)
        x = x * factor;
    benchmark::DoNotOptimize(x);
    return elapsedNs(start);
}

void BM_DependentMultiply(benchmark::State& state)
{
    float factor = 1.f;
    benchmark::DoNotOptimize(factor);
    float x = 1.5f;
    double ns = 0.;
    int64_t ops = 0;
    for (auto _ : state)
    {
        ns += runChain(x, factor);
        ops += kChain;
    }
    multiplyNs = ns / static_cast<double>(ops);
    state.counters["ns_per_multiply"] = multiplyNs;
    state.SetItemsProcessed(ops);
}
BENCHMARK(BM_DependentMultiply)->MinTime(0.5);

// When the process cases run on their own (a filter), they measure the unit themselves.
double multiplyLatencyNs()
{
    if (multiplyNs <= 0.)
    {
        float factor = 1.f;
        benchmark::DoNotOptimize(factor);
        float x = 1.5f;
        double best = 1e30;
        for (int i = 0; i < 2000; ++i)
        {
            const double ns = runChain(x, factor) / kChain;
            best = ns < best ? ns : best;
        }
        multiplyNs = best;
    }
    return multiplyNs;
}

enum Case
{
    kLowPass,
    kCentre,
    kHighPass,
    kSweep,
    kDriveResoFull,
    kDiverging,
    kSilence,
};

struct Setting
{
    const char* name;
    float knob, drive, reso;
};

const Setting kSettings[] = {
    {"low-pass zone", 0.2f, 0.f, 0.5f},
    {"centre zone", 0.5f, 0.f, 0.5f},
    {"high-pass zone", 0.8f, 0.f, 0.5f},
    {"knob sweep", 0.f, 0.f, 0.5f},
    {"low-pass, drive and reso at 1", 0.2f, 1.f, 1.f},
    {"diverging: knob 0.449, drive 0.5, input +-3.99", 0.449f, 0.5f, 0.5f},
    {"silence, 3 s after noise, low-pass zone", 0.2f, 0.f, 0.5f},
};

// The knob for block `n` of the sweep: 0 to 1 and back over 200 blocks (about 4 s).
float sweepKnob(int64_t n)
{
    const int64_t p = n % 200;
    return static_cast<float>(p < 100 ? p : 200 - p) / 100.f;
}

void BM_Process(benchmark::State& state)
{
    const Case which = static_cast<Case>(state.range(0));
    const Setting& s = kSettings[which];
    state.SetLabel(s.name);

    Corlin effect(nullptr);
    effect.setSampleRate(static_cast<float>(kRate));
    effect.resume();
    effect.setParameter(0, s.knob);
    effect.setParameter(1, s.drive);
    effect.setParameter(2, s.reso);

    // Music-like level: noise at about -12 dBFS, long enough not to repeat within a block.
    constexpr int kSource = 48000;
    std::vector<float> sourceL(kSource + kBlock), sourceR(kSource + kBlock);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-0.25f, 0.25f);
    for (size_t i = 0; i < sourceL.size(); ++i)
    {
        sourceL[i] = d(rng);
        sourceR[i] = d(rng);
        if (which == kDiverging) // the worst case: the guard resets filters again and again
            sourceL[i] = sourceR[i] = (i % 2 ? 3.99f : -3.99f) + 0.04f * sourceL[i];
    }
    std::vector<float> outL(kBlock), outR(kBlock);
    int64_t block = 0;
    auto processBlock = [&] {
        if (which == kSweep)
            effect.setParameter(0, sweepKnob(block));
        const size_t offset = static_cast<size_t>(block * kBlock % kSource);
        float* in[2] = {sourceL.data() + offset, sourceR.data() + offset};
        float* out[2] = {outL.data(), outR.data()};
        effect.processReplacing(in, out, kBlock);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
        ++block;
    };

    // Two seconds first, so the knob has glided into its zone and the fades are done.
    for (int i = 0; i < 2 * 48000 / kBlock; ++i)
        processBlock();
    if (which == kSilence)
    {
        // The filters ring down into subnormal numbers, where arithmetic takes the
        // processor's slow path, and settle on a short cycle there. Measured once
        // settled: three seconds after the input fell silent.
        std::fill(sourceL.begin(), sourceL.end(), 0.f);
        std::fill(sourceR.begin(), sourceR.end(), 0.f);
        for (int i = 0; i < 3 * 48000 / kBlock; ++i)
            processBlock();
    }

    double ns = 0.;
    int64_t frames = 0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        processBlock();
        ns += elapsedNs(start);
        frames += kBlock;
    }
    const double perFrame = ns / static_cast<double>(frames);
    state.counters["ns_per_frame"] = perFrame;
    state.counters["realtime_x48k"] = 1e9 / kRate / perFrame;
    state.counters["latencies"] = perFrame / multiplyLatencyNs();
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_Process)
    ->Arg(kLowPass)
    ->Arg(kCentre)
    ->Arg(kHighPass)
    ->Arg(kSweep)
    ->Arg(kDriveResoFull)
    ->Arg(kDiverging)
    ->Arg(kSilence)
    ->MinTime(1.0);

// The floor: nothing but the two dependent filter steps per frame, four filters in
// one register. Every bit-exact version has at least this chain.
void BM_FilterStepsOnly(benchmark::State& state)
{
    BrenntSVF filters[4];
    for (BrenntSVF& f : filters)
    {
        f.tune(1000.f, 48000.f, 0.505f);
        f.drive = 0.5f;
    }
    BrenntQuad q = BrenntQuad::load(filters[0], filters[1], filters[2], filters[3]);
    const __m128 drive = BrenntQuad::loadDrive(filters[0], filters[1], filters[2], filters[3]);
    std::vector<float> input(kBlock), output(kBlock);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> d(-0.25f, 0.25f);
    for (float& x : input)
        x = d(rng);

    double ns = 0.;
    int64_t frames = 0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kBlock; ++i)
        {
            const __m128 x = _mm_set1_ps(input[static_cast<size_t>(i)]);
            BrenntQuad::step(x, drive, q.freq, q.damp, q.low, q.band, q.high);
            BrenntQuad::step(x, drive, q.freq, q.damp, q.low, q.band, q.high);
            _mm_store_ss(&output[static_cast<size_t>(i)], q.band);
        }
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
        ns += elapsedNs(start);
        frames += kBlock;
    }
    const double perFrame = ns / static_cast<double>(frames);
    state.counters["ns_per_frame"] = perFrame;
    state.counters["realtime_x48k"] = 1e9 / kRate / perFrame;
    state.counters["latencies"] = perFrame / multiplyLatencyNs();
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_FilterStepsOnly)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
