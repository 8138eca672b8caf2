// One thread processes blocks while another sets, reads and edits parameters
// and asks for value texts at full speed. Run under ThreadSanitizer in CI.
// Nothing is asserted while both threads run: each notes its first fault, and
// the checks come once both have stopped.
#include "CountingThreads.h"
#include "HostObjects.h"

#include "WrapProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace TestHost;

namespace {

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof(double)) == 0;
}

// The first fault a thread met, and how many there were.
struct Faults
{
    long count = 0;
    std::string first;

    template <typename Describe>
    void note(Describe describe)
    {
        if (count++ == 0)
        {
            std::ostringstream text;
            describe(text);
            first = text.str();
        }
    }
};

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
    constexpr long kRounds = 50000;
    constexpr double kSecondParamLast = 0.6;

    // Every value some thread hands the adapter for each parameter, as the host
    // reads it back: the start values, the host's and the editor's values (the
    // editor's pass through single precision), and the last point of each queue.
    std::vector<std::vector<double>> written(4);
    for (ParamID id = 0; id < 4; ++id)
    {
        written[id].push_back(wrap->getParamNormalized(id));
        for (int k = 0; k <= 96; ++k)
        {
            written[id].push_back(k / 96.0);
            written[id].push_back(static_cast<float>(k / 96.0));
        }
    }
    for (int k = 0; k < 100; ++k)
        written[0].push_back(k / 100.0);
    written[1].push_back(kSecondParamLast);
    auto wasWritten = [&](ParamID id, double value) {
        return std::any_of(written[id].begin(), written[id].end(),
                           [&](double w) { return sameBits(w, value); });
    };

    std::atomic<bool> done{false};
    std::atomic<long> rounds{0};
    Faults notFinite;
    std::thread audio([&] {
        StereoBuffers buffers(128);
        for (size_t i = 0; i < 128; ++i)
            buffers.inL[i] = buffers.inR[i] = std::sin(0.1f * static_cast<float>(i));
        ParamChanges changes;
        ParamQueue& knob = changes.add(0, {{0, 0.2}});
        changes.add(1, {{0, 0.5}, {64, kSecondParamLast}});
        ProcessContext context{};
        context.sampleRate = 44100.0;
        context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid;
        context.tempo = 120.0;
        ProcessData data{};
        buffers.attach(data, 128);
        data.inputParameterChanges = &changes;
        data.processContext = &context;
        // Until both sides have done their share alongside the other.
        for (int block = 0; block < kBlocks || rounds.load() < kRounds; ++block)
        {
            knob.points[0].value = (block % 100) / 100.0;
            wrap->process(data);
            for (size_t i = 0; i < 128; ++i)
                for (float s : {buffers.outL[i], buffers.outR[i]})
                    if (!std::isfinite(s))
                        notFinite.note([&](std::ostream& o) {
                            o << "block " << block << ", sample " << i << ": " << s;
                        });
        }
        done = true;
    });

    // The audio thread writes only the parameters its queues carry (0 and 1): the
    // others read back exactly as the editing thread just set them. Every value
    // read is one that some thread wrote for that parameter.
    Faults readBack;
    std::thread editing([&] {
        AEffect* record = wrap->effect->getAeffect();
        for (long round = 0; !done; rounds.store(++round))
        {
            const double v = (round % 97) / 96.0;
            const auto index = static_cast<ParamID>(round % 4);
            wrap->setParamNormalized(index, v);
            String128 text;
            wrap->getParamStringByValue(index, v, text);
            const double read = wrap->getParamNormalized(index);
            if (index >= 2 && !sameBits(read, v))
                readBack.note([&](std::ostream& o) {
                    o.precision(17);
                    o << "parameter " << index << " set to " << v << " read back as " << read;
                });
            for (ParamID id = 0; id < 4; ++id)
            {
                const double value = wrap->getParamNormalized(id);
                if (!wasWritten(id, value))
                    readBack.note([&](std::ostream& o) {
                        o.precision(17);
                        o << "parameter " << id << " read as " << value
                          << ", which no thread wrote for it";
                    });
            }
            // An edit in the editor: the effect automates, the callback performs the edit.
            vst2Callback(record, audioMasterAutomate, static_cast<VstInt32>(index), 0, nullptr,
                         static_cast<float>(v));
            wrap->effect->setParameterAutomated(static_cast<VstInt32>((round + 1) % 4),
                                                static_cast<float>(v));
        }
    });

    audio.join();
    editing.join();
    EXPECT_EQ(notFinite.count, 0) << "first: " << notFinite.first;
    EXPECT_EQ(readBack.count, 0) << "first: " << readBack.first;
    EXPECT_GE(handler.callCount.load(), 2 * rounds.load());
    wrap->setProcessing(false);
    wrap->terminate();
    EXPECT_EQ(wrap->release(), 0u);
}

// The SDK's own objects inside the adapter (parameters, buses, units) count through
// the SDK's atomicAdd: every count that several threads' addRef calls return comes once.
TEST(Threads, TheSdksObjectsHandOutEachCountOnce)
{
    auto* object = new FObject;
    const std::vector<uint32_t> added = onAllThreads([object] { return object->addRef(); });
    EXPECT_EQ(wrongCounts(added, 2), 0u) << "addRef handed out counts twice";
    EXPECT_EQ(object->getRefCount(), 1 + kThreads * kCallsPerThread);
    for (int i = 0; i < kThreads * kCallsPerThread; ++i)
        object->release();
    EXPECT_EQ(object->release(), 0u);
}

} // namespace
