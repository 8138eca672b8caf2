// What the VST 3 adapter costs: process() through the adapter against the
// effect's processReplacing called directly, with two automated parameters
// per block in both.
#include "HostObjects.h"

#include "CorlinEdit.h"
#include "VST3Wrap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

VstIntPtr silentHost(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float)
{
    return 0;
}

void fillInput(std::vector<float>& left, std::vector<float>& right)
{
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = 0.5f * std::sin(0.03f * static_cast<float>(i));
        right[i] = 0.5f * std::sin(0.021f * static_cast<float>(i));
    }
}

// The two automated values of block n: the knob in the low-pass zone and the drive.
float knobAt(int64_t n)
{
    return 0.2f + 0.001f * static_cast<float>(n % 100);
}
float driveAt(int64_t n)
{
    return 0.3f + 0.002f * static_cast<float>(n % 50);
}

void BM_EffectDirect(benchmark::State& state)
{
    const auto frames = static_cast<int32>(state.range(0));
    AudioEffect* effect = createEffectInstance(silentHost);
    effect->setSampleRate(48000.f);
    effect->setBlockSize(frames);
    effect->suspend();
    effect->resume();
    std::vector<float> inL(static_cast<size_t>(frames)), inR(inL.size()), outL(inL.size()),
        outR(inL.size());
    fillInput(inL, inR);
    float* ins[2] = {inL.data(), inR.data()};
    float* outs[2] = {outL.data(), outR.data()};
    int64_t block = 0;
    for (auto _ : state)
    {
        effect->setParameter(0, knobAt(block));
        effect->setParameter(1, driveAt(block));
        effect->processReplacing(ins, outs, frames);
        benchmark::DoNotOptimize(outL.data());
        ++block;
    }
    state.SetItemsProcessed(state.iterations() * frames);
    delete effect;
}

void BM_ThroughAdapter(benchmark::State& state)
{
    const auto frames = static_cast<int32>(state.range(0));
    auto* wrap = new VST3Wrap();
    wrap->initialize(nullptr);
    ProcessSetup setup{kRealtime, kSample32, frames, 48000.0};
    wrap->setupProcessing(setup);
    wrap->setProcessing(true);

    TestHost::StereoBuffers buffers(frames);
    fillInput(buffers.inL, buffers.inR);
    TestHost::ParamChanges changes;
    TestHost::ParamQueue& knob = changes.add(0, {{0, 0.2}});
    TestHost::ParamQueue& drive = changes.add(1, {{0, 0.3}});
    ProcessData data{};
    buffers.attach(data, frames);
    data.inputParameterChanges = &changes;
    int64_t block = 0;
    for (auto _ : state)
    {
        // The host's queues carry the same float values the direct run sets.
        knob.points[0].value = knobAt(block);
        drive.points[0].value = driveAt(block);
        wrap->process(data);
        benchmark::DoNotOptimize(buffers.outL.data());
        ++block;
    }
    state.SetItemsProcessed(state.iterations() * frames);
    wrap->terminate();
    wrap->release();
}

// On a shared machine the fastest repetition is the steadiest figure.
double fastest(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

} // namespace

BENCHMARK(BM_EffectDirect)->Arg(32)->Arg(64)->Arg(512)->ComputeStatistics("min", fastest);
BENCHMARK(BM_ThroughAdapter)->Arg(32)->Arg(64)->Arg(512)->ComputeStatistics("min", fastest);
BENCHMARK_MAIN();
