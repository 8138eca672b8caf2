// One thread processes blocks while another sets, reads and edits parameters
// and asks for value texts at full speed. Run under ThreadSanitizer in CI.
#include "HostObjects.h"

#include "WrapProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace TestHost;

namespace {

TEST(Threads, ProcessWhileTheHostAndTheEditorChangeParameters)
{
    auto* wrap = new WrapProbe();
    ComponentHandler handler;
    handler.recording = false; // only the count, from the editing thread
    wrap->initialize(nullptr);
    wrap->setComponentHandler(&handler);
    ProcessSetup setup{kRealtime, kSample32, 128, 44100.0};
    wrap->setupProcessing(setup);
    wrap->setProcessing(true);

    constexpr int kBlocks = 3000;
    std::atomic<bool> done{false};

    std::thread audio([&] {
        StereoBuffers buffers(128);
        for (size_t i = 0; i < 128; ++i)
            buffers.inL[i] = buffers.inR[i] = std::sin(0.1f * static_cast<float>(i));
        ParamChanges changes;
        ParamQueue& knob = changes.add(0, {{0, 0.2}});
        changes.add(1, {{0, 0.5}, {64, 0.6}});
        ProcessContext context{};
        context.sampleRate = 44100.0;
        context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid;
        context.tempo = 120.0;
        ProcessData data{};
        buffers.attach(data, 128);
        data.inputParameterChanges = &changes;
        data.processContext = &context;
        for (int block = 0; block < kBlocks; ++block)
        {
            knob.points[0].value = (block % 100) / 100.0;
            wrap->process(data);
            for (float s : buffers.outL)
                ASSERT_TRUE(std::isfinite(s));
        }
        done = true;
    });

    std::thread editing([&] {
        AEffect* record = wrap->effect->getAeffect();
        long rounds = 0;
        while (!done || rounds < 100)
        {
            const double v = (rounds % 97) / 96.0;
            const auto index = static_cast<ParamID>(rounds % 4);
            wrap->setParamNormalized(index, v);
            EXPECT_GE(wrap->getParamNormalized(index), 0.0);
            String128 text;
            wrap->getParamStringByValue(index, v, text);
            // An edit in the editor: the effect automates, the callback performs the edit.
            vst2Callback(record, audioMasterAutomate, static_cast<VstInt32>(index), 0, nullptr,
                         static_cast<float>(v));
            wrap->effect->setParameterAutomated(static_cast<VstInt32>((rounds + 1) % 4),
                                                static_cast<float>(v));
            ++rounds;
        }
        EXPECT_GE(handler.callCount.load(), 2 * rounds);
    });

    audio.join();
    editing.join();
    wrap->setProcessing(false);
    wrap->terminate();
    EXPECT_EQ(wrap->release(), 0u);
}

} // namespace
