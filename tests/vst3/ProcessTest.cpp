// Processing: layout checks, transport and tempo, parameter changes, MIDI
// controller parameters, input and output event translation, channel arrays,
// bad blocks from a host, and the real-time rules of the audio path.
#include "HostObjects.h"
#include "RealtimeCheck.h"
#include "TestEffect.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstnoteexpression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace TestHost;

namespace {

// The same aliases as in the parameter tests; the cases add channel or controller offsets to them.
constexpr ParamID kPitc = kPitchBendParamId;
constexpr ParamID kAftt = kAftertouchParamId;
constexpr ParamID kCtrl = kControllerParamId;

// One MIDI message as the effect received it, with its frame offset. Equality and the printer let
// whole lists be compared in one expectation, with the bytes printed in hex.
struct Bytes
{
    int status, d1, d2, delta;
    bool operator==(const Bytes& o) const
    {
        return status == o.status && d1 == o.d1 && d2 == o.d2 && delta == o.delta;
    }
};
std::ostream& operator<<(std::ostream& out, const Bytes& b)
{
    return out << std::hex << "{" << b.status << " " << b.d1 << " " << b.d2 << std::dec << " @"
               << b.delta << "}";
}

// Bytes go through unsigned char so that status bytes of 0x80 and above compare as positive
// numbers rather than negative chars.
std::vector<Bytes> received(const TestEffect& effect)
{
    std::vector<Bytes> out;
    for (const auto& m : effect.midiIn)
        out.push_back({static_cast<unsigned char>(m.midi.midiData[0]),
                       static_cast<unsigned char>(m.midi.midiData[1]),
                       static_cast<unsigned char>(m.midi.midiData[2]), m.midi.deltaFrames});
    return out;
}

// An effect that takes MIDI and asks for all three kinds of MIDI-controller
// parameter, per channel or on one channel.
TestEffectConfig midiEffect(bool channelParams)
{
    TestEffectConfig config;
    config.canDo["receiveVstMidiEvent"] = 1;
    config.capabilities[kFeaturePitchBend] = 1;
    config.capabilities[kFeatureAftertouch] = 1;
    config.capabilities[kFeatureControllers] = 1;
    if (channelParams)
        config.capabilities[kFeatureChannelParams] = 1;
    return config;
}

// One 64-bit stereo block of 8 frames: inputs 1 and 2, outputs -3 until written.
struct DoubleBlock
{
    // The vectors are declared before the pointer arrays, so their data() is valid when ins and
    // outs are initialised.
    std::vector<double> in = std::vector<double>(8, 1.0), in2 = std::vector<double>(8, 2.0);
    std::vector<double> out = std::vector<double>(8, -3.0), out2 = std::vector<double>(8, -3.0);
    double* ins[2] = {in.data(), in2.data()};
    double* outs[2] = {out.data(), out2.data()};
    AudioBusBuffers inBus{}, outBus{};
    ProcessData data{};

    // Wires one stereo bus each way to the arrays and marks the block as 64-bit with 8 frames.
    DoubleBlock()
    {
        inBus.numChannels = 2;
        inBus.channelBuffers64 = ins;
        outBus.numChannels = 2;
        outBus.channelBuffers64 = outs;
        data.symbolicSampleSize = kSample64;
        data.numSamples = 8;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
    }
    // The pointer arrays and bus records point into this object's own vectors. A copy would still
    // point at the original's buffers, so copying is forbidden.
    DoubleBlock(const DoubleBlock&) = delete;
    DoubleBlock& operator=(const DoubleBlock&) = delete;
};

class Process : public testing::Test
{
protected:
    // Clearing log and setCalls after initialize leaves only what the test's own calls cause.
    void make(TestEffectConfig config = {})
    {
        wrap = makeTestWrap(config, &effect);
        wrap->initialize(nullptr);
        effect->log.clear();
        effect->setCalls.clear();
    }
    // Each call attaches the fixture's 64-frame buffers with the given frame count, so the count
    // must not exceed 64.
    ProcessData block(int32 frames = 16)
    {
        ProcessData data{};
        buffers.attach(data, frames);
        return data;
    }

    WrapPtr wrap;
    TestEffect* effect = nullptr;
    StereoBuffers buffers{64};
};

TEST_F(Process, BlockWithoutBusesOnlyAppliesParameterChanges)
{
    make();
    // The queued MIDI record is handed over by onBlock. That gives the adapter an output event it
    // would drain if it wrongly handled this block.
    effect->toSend.push_back(midiRecord(0x90, 60, 100, 0));
    effect->onBlock();
    ParamChanges changes;
    changes.add(1, {{0, 0.75}});
    ProcessContext context{};
    context.sampleRate = 96000.0;
    context.state = ProcessContext::kTempoValid;
    context.tempo = 120.0;
    EventList in, out;
    // One input event is offered; with no buses it must not reach the effect.
    in.events.push_back(Event{});

    ProcessData data{};
    data.numSamples = 16;
    data.inputParameterChanges = &changes;
    data.processContext = &context;
    data.inputEvents = &in;
    data.outputEvents = &out;
    EXPECT_EQ(wrap->process(data), kResultOk);

    // A block with no buses still applies the parameter change. It skips the rate check, the time
    // record, input events, processing and the output queue.
    EXPECT_EQ(effect->setCalls, (std::vector<std::pair<VstInt32, float>>{{1, 0.75f}}));
    EXPECT_EQ(wrap->paramValues[1].load(), 0.75);
    EXPECT_TRUE(effect->log.empty()) << "no restart";
    EXPECT_EQ(wrap->timeInfo->tempo, 0.0);
    EXPECT_TRUE(effect->midiIn.empty());
    EXPECT_EQ(effect->blocks32, 0);
    EXPECT_TRUE(out.events.empty()) << "queue not drained";
}

TEST_F(Process, RefusedLayoutsChangeNothing)
{
    struct Case
    {
        const char* what;
        std::function<void(ProcessData&, StereoBuffers&)> spoil;
    };
    // Each case breaks the layout in one way. Unlike a block with no buses, a refused layout also
    // drops the parameter change and the process context, so nothing at all changes.
    const Case cases[] = {
        {"mono input without canMono", [](ProcessData&, StereoBuffers& b) { b.input.numChannels = 1; }},
        {"three input channels", [](ProcessData&, StereoBuffers& b) { b.input.numChannels = 3; }},
        {"negative input channels", [](ProcessData&, StereoBuffers& b) { b.input.numChannels = -1; }},
        {"no output channels", [](ProcessData&, StereoBuffers& b) { b.output.numChannels = 0; }},
        {"three output channels", [](ProcessData&, StereoBuffers& b) { b.output.numChannels = 3; }},
        {"inputs but no output bus", [](ProcessData& d, StereoBuffers&) { d.numOutputs = 0; }},
        {"negative input count", [](ProcessData& d, StereoBuffers&) { d.numInputs = -1; }},
        {"null inputs with a count", [](ProcessData& d, StereoBuffers&) { d.inputs = nullptr; }},
        {"null outputs with a count", [](ProcessData& d, StereoBuffers&) { d.outputs = nullptr; }},
        {"negative sample count", [](ProcessData& d, StereoBuffers&) { d.numSamples = -5; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        make();
        StereoBuffers local(16);
        ProcessData data{};
        local.attach(data, 16);
        // The left output is set to 3 so any write to it can be seen.
        local.outL.assign(16, 3.f);
        ParamChanges changes;
        changes.add(0, {{0, 0.9}});
        ProcessContext context{};
        context.sampleRate = 48000.0;
        data.inputParameterChanges = &changes;
        data.processContext = &context;
        c.spoil(data, local);
        EXPECT_EQ(wrap->process(data), kResultOk);
        EXPECT_TRUE(effect->setCalls.empty());
        EXPECT_TRUE(effect->log.empty());
        EXPECT_EQ(effect->blocks32, 0);
        EXPECT_EQ(wrap->timeInfo->sampleRate, 0.0);
        EXPECT_EQ(local.outL[0], 3.f) << "output left as it was";
    }
}

TEST_F(Process, AcceptedLayouts)
{
    struct Case
    {
        const char* what;
        VstInt32 flags;
        int32 inChannels, outChannels;
        bool processed;
    };
    // A stereo effect with no input channels, or with a mono output, is not run, because it would
    // read or write through null channel pointers. canMono does not help when there are no input
    // channels at all.
    const Case cases[] = {
        {"stereo", 0, 2, 2, true},
        {"mono with canMono", effFlagsCanMono, 1, 1, true},
        {"no input channels: effect would read null", 0, 0, 2, false},
        {"mono output: effect would write null", 0, 2, 1, false},
        {"no input channels, canMono", effFlagsCanMono, 0, 2, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestEffectConfig config;
        config.flags = c.flags;
        make(config);
        StereoBuffers local(16);
        ProcessData data{};
        local.attach(data, 16);
        local.input.numChannels = c.inChannels;
        local.output.numChannels = c.outChannels;
        EXPECT_EQ(wrap->process(data), kResultOk);
        EXPECT_EQ(effect->blocks32, c.processed ? 1 : 0);
    }
}

TEST_F(Process, NullPointersWhereTheCountIsZero)
{
    // An effect without inputs, as an instrument has: the host may pass no input buses.
    TestEffectConfig config;
    config.numInputs = 0;
    make(config);
    ProcessData data = block();
    data.numInputs = 0;
    data.inputs = nullptr;
    EXPECT_EQ(wrap->process(data), kResultOk);
    EXPECT_EQ(effect->blocks32, 1);
    // The effect runs with a null first input slot.
    EXPECT_EQ(effect->lastInputs[0], nullptr);

    // An effect with two inputs cannot run without them: the block is not processed.
    make();
    EXPECT_EQ(wrap->process(data), kResultOk);
    EXPECT_EQ(effect->blocks32, 0);

    // Null lists and context with their counts at zero are simply absent.
    ProcessData bare = block();
    bare.inputParameterChanges = nullptr;
    bare.inputEvents = nullptr;
    bare.outputEvents = nullptr;
    bare.processContext = nullptr;
    EXPECT_EQ(wrap->process(bare), kResultOk);
    EXPECT_EQ(effect->blocks32, 1);
}

TEST_F(Process, TimeInformation)
{
    make();
    effect->askTime = true;
    ProcessContext context{};
    // Every validity bit is set, along with playing and recording.
    context.state = ProcessContext::kPlaying | ProcessContext::kRecording |
                    ProcessContext::kSystemTimeValid | ProcessContext::kProjectTimeMusicValid |
                    ProcessContext::kBarPositionValid | ProcessContext::kCycleValid |
                    ProcessContext::kTempoValid | ProcessContext::kTimeSigValid |
                    ProcessContext::kClockValid | ProcessContext::kSmpteValid |
                    ProcessContext::kContTimeValid | ProcessContext::kChordValid;
    context.sampleRate = 44100.0;
    context.projectTimeSamples = 123456;
    context.systemTime = 987654321;
    context.projectTimeMusic = 12.5;
    context.barPositionMusic = 12.0;
    context.cycleStartMusic = 4.0;
    context.cycleEndMusic = 20.0;
    context.tempo = 133.0;
    context.timeSigNumerator = 7;
    context.timeSigDenominator = 8;
    context.samplesToNextClock = 17;
    context.smpteOffsetSubframes = 99;
    context.frameRate.framesPerSecond = 30;

    ProcessData data = block();
    data.processContext = &context;
    wrap->process(data);
    const VstTimeInfo& t = *wrap->timeInfo;
    EXPECT_EQ(effect->timeSeen, &t) << "the effect reads the adapter's record";
    EXPECT_EQ(t.sampleRate, 44100.0);
    EXPECT_EQ(t.samplePos, 123456.0);
    EXPECT_EQ(t.nanoSeconds, 987654321.0);
    EXPECT_EQ(t.ppqPos, 12.5);
    EXPECT_EQ(t.barStartPos, 12.0);
    EXPECT_EQ(t.cycleStartPos, 4.0);
    EXPECT_EQ(t.cycleEndPos, 20.0);
    EXPECT_EQ(t.tempo, 133.0);
    EXPECT_EQ(t.timeSigNumerator, 7);
    EXPECT_EQ(t.timeSigDenominator, 8);
    EXPECT_EQ(t.samplesToNextClock, 17);
    // The SMPTE fields stay 0 even though their validity bit is set.
    EXPECT_EQ(t.smpteOffset, 0);
    EXPECT_EQ(t.smpteFrameRate, 0);
    // These are the flags the adapter derives from those bits; the second block below yields a
    // different set.
    EXPECT_EQ(t.flags, 0xBF0A);
    EXPECT_TRUE(effect->log.empty()) << "same rate: no restart";

    // Fields whose validity bit is clear keep the earlier block's values.
    context.state = ProcessContext::kTempoValid | ProcessContext::kPlaying;
    context.tempo = 90.0;
    context.projectTimeMusic = 99.0;
    wrap->process(data);
    EXPECT_EQ(t.flags, 0x402);
    EXPECT_EQ(t.tempo, 90.0);
    EXPECT_EQ(t.ppqPos, 12.5);
}

TEST_F(Process, SampleRateChangeRestartsOnce)
{
    struct Case
    {
        double rate;
        std::vector<std::string> log;
    };
    // Only a change to a finite, positive rate restarts the effect, logging the rate and then
    // suspend and resume, once across two blocks. 44100 causes no restart. Rates of 0, NaN,
    // negative or infinite values, and doubles that become inf or 0 as a float, are ignored.
    // Processing goes on in every case.
    const Case cases[] = {
        {48000.0, {"rate 48000", "suspend", "resume"}},
        {0.0, {}},
        {44100.0, {}},
        {std::nan(""), {}},
        {-48000.0, {}},
        {HUGE_VAL, {}},
        // Finite doubles that the effect's single precision makes inf and 0.
        {1e300, {}},
        {1e-300, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        make();
        ProcessContext context{};
        context.sampleRate = c.rate;
        ProcessData data = block();
        data.processContext = &context;
        wrap->process(data);
        wrap->process(data);
        EXPECT_EQ(effect->log, c.log);
        EXPECT_EQ(effect->blocks32, 2);
        // NaN never compares equal, so its stored rate cannot be checked this way. The other rates
        // are kept in the time record as the host sent them, even those the effect ignored.
        if (!std::isnan(c.rate))
        {
            EXPECT_EQ(wrap->timeInfo->sampleRate, c.rate);
        }
    }
}

// The effect keeps its rate in single precision: a host rate that is no float
// restarts it once, when it changes, not on every block that reports it.
TEST_F(Process, RateThatIsNoFloatRestartsOnlyWhenItChanges)
{
    make();
    for (double rate : {48000.0, 48000.1, 44100.0000001, 44100.3, 96000.0})
    {
        SCOPED_TRACE(rate);
        effect->log.clear();
        ProcessContext context{};
        context.sampleRate = rate;
        ProcessData data = block();
        data.processContext = &context;
        // Three blocks per rate. Comparing in double against the effect's float rate would never
        // match 48000.1 and would restart on every block.
        for (int i = 0; i < 3; ++i)
            wrap->process(data);
        // The log prints the narrowed rate cut to a whole number, so 48000.1 is logged as "rate
        // 48000". Each rate narrows to a float different from the one before, so every rate
        // restarts exactly once.
        const float narrowed = static_cast<float>(rate);
        EXPECT_EQ(effect->log, (std::vector<std::string>{
                                   "rate " + std::to_string(static_cast<long>(narrowed)),
                                   "suspend", "resume"}));
        EXPECT_EQ(effect->getSampleRate(), narrowed);
    }
}

TEST_F(Process, ParameterChanges)
{
    TestEffectConfig config;
    config.numParams = 3;
    config.numPrograms = 2;
    make(config);
    ParamChanges changes;
    // Only a queue's last point reaches a VST 2 parameter, so parameter 2 is set once, to 0.3.
    changes.add(2, {{0, 0.1}, {5, 0.2}, {9, 0.3}});
    changes.add(kProgramParamId, {{0, 1.0}});
    changes.add(3, {{0, 0.5}});               // no parameter of the effect
    changes.add(0, {});                       // no points
    changes.add(1, {{0, 0.4}}).failGetPoint = true;
    changes.nullSlots = 2;                    // the host answers null for two more
    ProcessData data = block();
    data.inputParameterChanges = &changes;
    wrap->process(data);
    EXPECT_EQ(effect->setCalls, (std::vector<std::pair<VstInt32, float>>{{2, 0.3f}}));
    EXPECT_EQ(wrap->paramValues[2].load(), 0.3);
    EXPECT_TRUE(effect->programCalls.empty());
    // The program queue is not applied. The queues for id 3, with no points, with a failing point,
    // and the null slots are skipped, and the block still runs.
    EXPECT_EQ(effect->blocks32, 1);
}

TEST_F(Process, MidiControllerParameters)
{
    struct Case
    {
        const char* what;
        bool channelParams;
        ParamID id;
        std::vector<ParamQueue::Point> points;
        std::vector<Bytes> events;
        double cached;
        size_t cacheIndex;
    };
    // A controller value v becomes v × 127 rounded: 0.5 gives 64 and 0.7 gives 89. A point equal
    // to the last one sent is skipped, except for controller 0. Pitch bend 0.5 sends LSB 0x00 and
    // MSB 0x40, and aftertouch 0.25 gives 32. Out-of-range values are limited in the bytes, but
    // the cache keeps the value as sent, here -2.0. A per-channel id on an effect without channels
    // sends nothing and leaves entry 7 at -1.0.
    const Case cases[] = {
        {"controller, repeat skipped", false, kCtrl + 7, {{0, 0.5}, {3, 0.5}, {8, 0.7}},
         {{0xB0, 7, 64, 0}, {0xB0, 7, 89, 8}}, 0.7, 7},
        {"controller 0 sends every point", false, kCtrl, {{0, 0.5}, {3, 0.5}, {8, 0.7}},
         {{0xB0, 0, 64, 0}, {0xB0, 0, 64, 3}, {0xB0, 0, 89, 8}}, 0.7, 0},
        {"controller per channel", true, kCtrl + 7 + 128 * 3, {{2, 1.0}},
         {{0xB3, 7, 127, 2}}, 1.0, 7 + 128 * 3},
        {"a channel's controller without channels is no parameter", false,
         kCtrl + 7 + 128 * 3, {{2, 1.0}}, {}, -1.0, 7},
        {"pitch bend centre", false, kPitc, {{4, 0.5}}, {{0xE0, 0x00, 0x40, 4}}, 0.5, 0},
        {"pitch bend top", false, kPitc, {{0, 1.0}}, {{0xE0, 0x7F, 0x7F, 0}}, 1.0, 0},
        {"pitch bend per channel", true, kPitc + 9, {{0, 0.0}}, {{0xE9, 0, 0, 0}}, 0.0, 9},
        {"aftertouch", false, kAftt, {{1, 1.0}}, {{0xD0, 127, 0, 1}}, 1.0, 0},
        {"aftertouch per channel", true, kAftt + 4, {{1, 0.25}}, {{0xD4, 32, 0, 1}}, 0.25, 4},
        {"out of range is limited", false, kCtrl + 1, {{0, 5.0}, {1, -2.0}},
         {{0xB1 - 1, 1, 127, 0}, {0xB0, 1, 0, 1}}, -2.0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        make(midiEffect(c.channelParams));
        ParamChanges changes;
        changes.add(c.id, c.points);
        ProcessData data = block();
        data.inputParameterChanges = &changes;
        wrap->process(data);
        EXPECT_EQ(received(*effect), c.events);
        // Each MIDI message is handed to the effect in a list of its own.
        EXPECT_EQ(effect->eventLists, std::vector<VstInt32>(c.events.size(), 1));
        // The cache is chosen by comparing the id against the bases, pitch bend first and
        // controllers next; any lower id is taken as aftertouch.
        const auto& cache = (c.id >= kPitc)   ? wrap->pitchBendValues
                            : (c.id >= kCtrl) ? wrap->controllerValues
                                              : wrap->aftertouchValues;
        EXPECT_EQ(cache[c.cacheIndex].load(), c.cached);
        EXPECT_TRUE(effect->setCalls.empty());
        // Controller 0 is left out because it sends every point, repeats included.
        if (c.id != kCtrl && !c.events.empty())
        {
            // The same value in the next block sends nothing.
            const size_t before = effect->midiIn.size();
            ParamChanges again;
            again.add(c.id, {{0, c.points.back().value}});
            data.inputParameterChanges = &again;
            wrap->process(data);
            EXPECT_EQ(effect->midiIn.size(), before);
        }
    }
}

// NaN, the infinities and doubles beyond the float range never reach the
// effect, by any route: the parameter keeps its value. Finite values still do.
TEST_F(Process, NonFiniteValuesAreIgnoredOnEveryRoute)
{
    // 1e300 and -1e300 are finite doubles but have no float value, so they count as bad too.
    const double bad[] = {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300};
    for (double value : bad)
    {
        SCOPED_TRACE(value);
        TestEffectConfig config = midiEffect(false);
        config.numPrograms = 3;
        make(config);

        // The host's queues: a VST 2 parameter whose last point is bad, a
        // controller whose second point is.
        ParamChanges changes;
        changes.add(1, {{0, 0.25}, {4, value}});
        changes.add(kCtrl + 2, {{0, 0.5}, {3, value}});
        ProcessData data = block();
        data.inputParameterChanges = &changes;
        wrap->process(data);
        // Parameter 1's last point is bad, so the parameter gets nothing at all, not even the
        // earlier 0.25. The controller sends its good first point, 0.5 as 64, and drops the
        // second.
        EXPECT_TRUE(effect->setCalls.empty());
        EXPECT_EQ(wrap->paramValues[1].load(), 0.0);
        EXPECT_EQ(received(*effect), (std::vector<Bytes>{{0xB0, 2, 64, 0}}));
        EXPECT_EQ(wrap->controllerValues[2].load(), 0.5);

        // The edit controller: a VST 2 parameter and the program.
        EXPECT_EQ(wrap->setParamNormalized(1, value), kResultOk);
        EXPECT_EQ(wrap->getParamNormalized(1), 0.0);
        EXPECT_EQ(wrap->setParamNormalized(kProgramParamId, value), kResultOk);
        EXPECT_TRUE(effect->programCalls.empty());

        // Finite values pass as before.
        ParamChanges good;
        good.add(1, {{0, 0.75}});
        data.inputParameterChanges = &good;
        wrap->process(data);
        EXPECT_EQ(effect->setCalls, (std::vector<std::pair<VstInt32, float>>{{1, 0.75f}}));
        // With three programs, 0.5 selects program 1.
        wrap->setParamNormalized(kProgramParamId, 0.5);
        EXPECT_EQ(effect->programCalls, std::vector<VstInt32>{1});
    }
}

// Finite values outside 0..1 reach the effect limited to the range, from the
// queues and from the edit controller, so the host never reads them back.
TEST_F(Process, OutOfRangeValuesAreLimited)
{
    struct Case
    {
        double sent;
        float limited;
    };
    // 3.4e38 is still a finite float, just below the largest one, so it is limited to 1 rather
    // than refused like 1e300.
    const Case cases[] = {{-0.5, 0.f}, {2.0, 1.f}, {3.4e38, 1.f}, {-1e30, 0.f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sent);
        make(midiEffect(false));
        ParamChanges changes;
        changes.add(1, {{0, c.sent}});
        ProcessData data = block();
        data.inputParameterChanges = &changes;
        wrap->process(data);
        EXPECT_EQ(effect->setCalls, (std::vector<std::pair<VstInt32, float>>{{1, c.limited}}));
        // Reading back gives the limited value, so the value the host reads never lies outside
        // 0..1.
        EXPECT_EQ(wrap->getParamNormalized(1), c.limited);

        EXPECT_EQ(wrap->setParamNormalized(0, c.sent), kResultOk);
        EXPECT_EQ(wrap->getParamNormalized(0), c.limited);
    }
}

// A host queue that claims 2^31 - 1 points. Its first point is real; the others
// fail, or with `answersAll` every index answers with the same value.
class LyingQueue : public IParamValueQueue
{
public:
    // answersAll decides whether indexes past 0 answer or fail. calls counts every getPoint, so
    // the test can bound how many points are read.
    LyingQueue(ParamID id, bool answersAll) : id(id), answersAll(answersAll) {}

    ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return 0x7FFFFFFF; }
    tresult PLUGIN_API getPoint(int32 index, int32& offset, ParamValue& value) override
    {
        ++calls;
        if (index != 0 && !answersAll)
            return kResultFalse;
        offset = 0;
        value = 0.5;
        return kResultOk;
    }
    tresult PLUGIN_API addPoint(int32, ParamValue, int32&) override { return kResultFalse; }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    TESTHOST_REFCOUNT

    ParamID id;
    bool answersAll;
    long calls = 0;
};

class OneQueue : public IParameterChanges
{
public:
    explicit OneQueue(IParamValueQueue* queue) : queue(queue) {}

    int32 PLUGIN_API getParameterCount() override { return 1; }
    IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
    {
        // Slot 0 is the only one; any other index gives null, even though the count is read first.
        return index == 0 ? queue : nullptr;
    }
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID&, int32&) override
    {
        return nullptr;
    }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    TESTHOST_REFCOUNT

    IParamValueQueue* queue;
};

// Ids that are no parameter cost nothing; a MIDI-controller parameter reads at
// most one point per sample of the block (16 here), a VST 2 parameter only its
// last point.
TEST_F(Process, LyingPointCountsAreBounded)
{
    struct Case
    {
        const char* what;
        bool midiInput;
        ParamID id;
        bool answersAll;
        long mostCalls;
        std::vector<Bytes> events;
    };
    // Without MIDI input, controller and pitch bend ids are no parameters, so no point is read.
    // With MIDI input, a controller reads at most 16 points in a 16-frame block and sends 64 once,
    // because every point that answers carries the same 0.5. The VST 2 parameter reads one point.
    const Case cases[] = {
        {"controller, effect without MIDI input", false, kCtrl + 1, false, 0, {}},
        {"pitch bend, effect without MIDI input", false, kPitc, true, 0, {}},
        {"controller, failing points", true, kCtrl + 1, false, 16, {{0xB0, 1, 64, 0}}},
        {"controller, every point answers", true, kCtrl + 1, true, 16, {{0xB0, 1, 64, 0}}},
        {"VST 2 parameter", true, 1, true, 1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        make(c.midiInput ? midiEffect(false) : TestEffectConfig{});
        LyingQueue queue(c.id, c.answersAll);
        OneQueue changes(&queue);
        ProcessData data = block(16);
        data.inputParameterChanges = &changes;
        wrap->process(data);
        EXPECT_LE(queue.calls, c.mostCalls);
        EXPECT_EQ(received(*effect), c.events);
        EXPECT_EQ(effect->blocks32, 1);
    }
}

TEST_F(Process, InputEvents)
{
    Event noteOn{};
    noteOn.type = Event::kNoteOnEvent;
    noteOn.sampleOffset = 3;
    // A tuning of 100.7 cents lies beyond the detune range and is limited to 63. Velocity 1.0
    // gives 127, and the length of 480 is carried over.
    noteOn.noteOn = {1, 60, 100.7f, 1.0f, 480, -1};
    Event halfVelocity = noteOn;
    halfVelocity.noteOn.velocity = 0.5f;
    halfVelocity.noteOn.tuning = 0.f;
    Event noteOff{};
    noteOff.type = Event::kNoteOffEvent;
    noteOff.sampleOffset = 7;
    // Channel 17 comes out as 1 in the status byte (17 & 0x0F). The tuning of -80.2 is limited to
    // -64.
    noteOff.noteOff = {17, 61, 0.25f, -1, -80.2f};
    Event pressure{};
    pressure.type = Event::kPolyPressureEvent;
    pressure.sampleOffset = 9;
    pressure.polyPressure = {2, 62, 0.75f, -1};
    Event expression{};
    expression.type = Event::kNoteExpressionValueEvent;
    // Note expressions and data events that are not sysex are dropped without reaching the effect.
    Event otherData{};
    otherData.type = Event::kDataEvent;
    otherData.data.type = 1;
    static const uint8 sysexBytes[12] = {0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xF7};
    Event sysex{};
    sysex.type = Event::kDataEvent;
    sysex.sampleOffset = 5;
    sysex.data = {12, DataEvent::kMidiSysEx, sysexBytes};

    make();
    EventList in;
    in.events = {noteOn, halfVelocity, noteOff, pressure, expression, otherData, sysex, noteOn};
    in.failIndex = 7; // the host fails to deliver the last one
    ProcessData data = block();
    data.inputEvents = &in;
    wrap->process(data);

    ASSERT_EQ(effect->midiIn.size(), 4u);
    const VstMidiEvent& on = effect->midiIn[0].midi;
    EXPECT_EQ(on.type, kVstMidiType);
    EXPECT_EQ(on.byteSize, 32);
    EXPECT_EQ(on.flags, 0);
    EXPECT_EQ(on.noteLength, 480);
    EXPECT_EQ(on.noteOffset, 0);
    EXPECT_EQ(on.detune, 63);
    EXPECT_EQ(on.noteOffVelocity, 0);
    // Velocities and pressures are scaled by 127 and cut down: 0.5 gives 63, 0.25 gives 31 and
    // 0.75 gives 95.
    EXPECT_EQ(received(*effect),
              (std::vector<Bytes>{{0x91, 60, 127, 3}, {0x91, 60, 63, 3}, {0x81, 61, 31, 7},
                                  {0xA2, 62, 95, 9}}));
    EXPECT_EQ(effect->midiIn[1].midi.detune, 0);
    EXPECT_EQ(effect->midiIn[2].midi.detune, -64);
    EXPECT_EQ(effect->midiIn[2].midi.noteLength, 0);
    ASSERT_EQ(effect->sysexIn.size(), 1u);
    EXPECT_EQ(effect->sysexIn[0].dumpBytes, 12);
    // The sysex arrives with delta 0, though the host event had offset 5, and its dump holds the
    // host's bytes.
    EXPECT_EQ(effect->sysexIn[0].deltaFrames, 0);
    EXPECT_EQ(effect->sysexIn[0].dump, reinterpret_cast<const char*>(sysexBytes));
    // Four MIDI messages and one sysex, each delivered in a list of its own.
    EXPECT_EQ(effect->eventLists, std::vector<VstInt32>(5, 1)) << "one call per event";
}

TEST_F(Process, OutputEvents)
{
    make();
    effect->toSend.push_back(midiRecord(0xC3, 5, 9, 40));
    effect->toSend.push_back(midiRecord(0x92, 64, 127, 12, kVstMidiEventIsRealtime, -20));
    effect->toSend.push_back(midiRecord(0x85, 65, 64, 13));
    effect->toSend.push_back(midiRecord(0xA1, 66, 127, 14));
    effect->toSend.push_back(midiRecord(0xB4, 7, 100, 15));
    effect->toSend.push_back(midiRecord(0xE5, 0x11, 0x40, 16));
    effect->toSend.push_back(midiRecord(0xD6, 77, 5, 17));
    effect->toSend.push_back(midiRecord(0xF8, 1, 2, 18));
    effect->toSend.push_back(midiRecord(0xB0, 129, 3, 0)); // controller number byte read as signed
    auto sysex = std::make_unique<VstEvent>();
    sysex->type = kVstSysExType;
    effect->toSend.push_back(std::move(sysex)); // not taken by the callback

    EventList out;
    ProcessData data = block();
    wrap->process(data); // no output list: the records wait
    data.outputEvents = &out;
    // The second block adds no records, so every event the host sees was queued before the first
    // block.
    effect->toSend.clear();
    wrap->process(data);

    // Ten records give nine events, because the sysex is dropped.
    ASSERT_EQ(out.events.size(), 9u);
    const Event& program = out.events[0];
    EXPECT_EQ(program.type, Event::kLegacyMIDICCOutEvent);
    // The program change comes out as a legacy controller event with offset 0, though its delta
    // was 40. The legacy controller events below also carry offset 0, whatever their delta.
    EXPECT_EQ(program.sampleOffset, 0);
    EXPECT_EQ(program.midiCCOut.controlNumber, kCtrlProgramChange);
    EXPECT_EQ(program.midiCCOut.channel, 3);
    EXPECT_EQ(program.midiCCOut.value, 5);
    EXPECT_EQ(program.midiCCOut.value2, 0);

    const Event& on = out.events[1];
    EXPECT_EQ(on.type, Event::kNoteOnEvent);
    EXPECT_EQ(on.sampleOffset, 12);
    // The realtime flag becomes kIsLive, and the record's detune of -20 becomes the tuning.
    EXPECT_EQ(on.flags, Event::kIsLive);
    EXPECT_EQ(on.busIndex, 0);
    EXPECT_EQ(on.noteOn.channel, 2);
    EXPECT_EQ(on.noteOn.pitch, 64);
    EXPECT_EQ(on.noteOn.velocity, 1.0f);
    EXPECT_EQ(on.noteOn.tuning, -20.f);
    EXPECT_EQ(on.noteOn.length, 0);
    EXPECT_EQ(on.noteOn.noteId, -1);

    const Event& off = out.events[2];
    EXPECT_EQ(off.type, Event::kNoteOffEvent);
    EXPECT_EQ(off.sampleOffset, 13);
    EXPECT_EQ(off.flags, 0);
    EXPECT_EQ(off.noteOff.channel, 5);
    // A note-off velocity of 64 is scaled by 1/127.
    EXPECT_EQ(off.noteOff.velocity, 64 * 0.007874016f);
    EXPECT_EQ(off.noteOff.noteId, -1);

    const Event& poly = out.events[3];
    EXPECT_EQ(poly.type, Event::kPolyPressureEvent);
    EXPECT_EQ(poly.sampleOffset, 14);
    EXPECT_EQ(poly.polyPressure.pressure, 1.0f);
    EXPECT_EQ(poly.polyPressure.noteId, -1);

    struct Cc
    {
        int control, channel, value, value2;
    };
    // Pitch bend keeps the LSB in value and the MSB in value2. The channel is the low nibble of
    // the status byte.
    const Cc ccs[] = {{7, 4, 100, 0}, {kPitchBend, 5, 0x11, 0x40}, {kAfterTouch, 6, 77, 0},
                      {255, 8, 2, 0}, {kPitchBend, 0, -127, 3}};
    for (size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        const Event& e = out.events[4 + i];
        EXPECT_EQ(e.type, Event::kLegacyMIDICCOutEvent);
        EXPECT_EQ(e.sampleOffset, 0);
        EXPECT_EQ(e.midiCCOut.controlNumber, ccs[i].control);
        EXPECT_EQ(e.midiCCOut.channel, ccs[i].channel);
        EXPECT_EQ(e.midiCCOut.value, ccs[i].value);
        EXPECT_EQ(e.midiCCOut.value2, ccs[i].value2);
    }

    out.events.clear();
    wrap->process(data);
    EXPECT_TRUE(out.events.empty()) << "the queue was emptied";
}

TEST_F(Process, ChannelArrays)
{
    make();
    // Two input buses and two output buses lay their channels one after another.
    StereoBuffers second(16);
    // These are copies of the bus records, whose channel arrays still point at the two
    // StereoBuffers.
    AudioBusBuffers ins[2] = {buffers.input, second.input};
    AudioBusBuffers outs[2] = {buffers.output, second.output};
    ProcessData data = block();
    data.numInputs = 2;
    data.numOutputs = 2;
    data.inputs = ins;
    data.outputs = outs;
    wrap->process(data);
    ASSERT_EQ(effect->blocks32, 1);
    // The first bus fills slots 0 and 1, so the second bus starts at slot 2. Slot 4 lies past the
    // four channels and stays null.
    EXPECT_EQ(effect->lastInputs[0], buffers.inL.data());
    EXPECT_EQ(effect->lastInputs[2], second.inL.data());
    EXPECT_EQ(effect->lastInputs[3], second.inR.data());
    EXPECT_EQ(effect->lastInputs[4], nullptr);
    EXPECT_EQ(effect->lastOutputs32[3], second.outR.data());
    EXPECT_EQ(effect->lastOutputs32[4], nullptr);
    EXPECT_EQ(effect->lastFrames, 16);

    // More channels than the 8 and 32 slots: the extra channels are left out.
    std::vector<float> sample(16);
    std::vector<float*> many(40, sample.data());
    AudioBusBuffers wideIn{};
    wideIn.numChannels = 2;
    wideIn.channelBuffers32 = many.data();
    // Six stereo inputs make 12 channels for 8 input slots, and twenty stereo outputs make 40 for
    // 32 output slots. The block is still run.
    AudioBusBuffers bigIns[6] = {wideIn, wideIn, wideIn, wideIn, wideIn, wideIn};
    AudioBusBuffers bigOut{};
    bigOut.numChannels = 2;
    bigOut.channelBuffers32 = many.data();
    std::vector<AudioBusBuffers> bigOuts(20, bigOut);
    // The first output bus is the fixture's own, so the effect's stereo outputs land in buffers
    // the test holds.
    bigOuts[0] = buffers.output;
    data.numInputs = 6;
    data.inputs = bigIns;
    data.numOutputs = 20;
    data.outputs = bigOuts.data();
    wrap->process(data);
    EXPECT_EQ(effect->blocks32, 2);

    // A bus whose channel array is null adds nothing.
    AudioBusBuffers nullBus{};
    nullBus.numChannels = 2;
    // The null bus is skipped, so the real input bus fills the slots from 0.
    AudioBusBuffers withNull[2] = {nullBus, buffers.input};
    data.numInputs = 2;
    data.inputs = withNull;
    data.numOutputs = 1;
    data.outputs = &buffers.output;
    wrap->process(data);
    EXPECT_EQ(effect->blocks32, 3);
    EXPECT_EQ(effect->lastInputs[0], buffers.inL.data());
}

TEST_F(Process, EffectWithMoreChannelsThanSlotsIsNotRun)
{
    TestEffectConfig config;
    config.numInputs = 2;
    // 40 outputs exceed the 32 output slots, so even a well-formed stereo block is not run.
    config.numOutputs = 40;
    make(config);
    ProcessData data = block();
    wrap->process(data);
    EXPECT_EQ(effect->blocks32, 0);
}

TEST_F(Process, SampleSizesAndProcessLevel)
{
    TestEffectConfig config;
    config.flags = effFlagsCanDoubleReplacing;
    make(config);
    DoubleBlock block64;
    ProcessData& data = block64.data;
    data.processMode = kOffline;
    wrap->process(data);
    EXPECT_EQ(effect->blocks64, 1);
    // The last frame of both outputs was written by the effect's 64-bit processing, replacing the
    // -3 fill.
    EXPECT_EQ(block64.out[7], 0.5);
    EXPECT_EQ(block64.out2[7], 1.0);
    // Offline mode is reported to the effect as the offline process level.
    EXPECT_EQ(effect->host(audioMasterGetCurrentProcessLevel), kVstProcessLevelOffline);

    data.symbolicSampleSize = 5; // unknown: no processing, the rest still happens
    data.processMode = kPrefetch;
    EXPECT_EQ(wrap->process(data), kResultFalse);
    EXPECT_EQ(effect->blocks64, 1);
    EXPECT_EQ(effect->blocks32, 0);
    // The process level is updated even for the refused block, and prefetch is reported as
    // real-time.
    EXPECT_EQ(effect->host(audioMasterGetCurrentProcessLevel), kVstProcessLevelRealtime);
}

// A 64-bit block for an effect that cannot process one: nothing runs and the
// host is not told it did; the block's parameter changes still arrive.
TEST_F(Process, SixtyFourBitBlockForAnEffectWithoutItIsNotDone)
{
    make();
    DoubleBlock block64;
    ParamChanges changes;
    changes.add(1, {{0, 0.75}});
    block64.data.inputParameterChanges = &changes;
    // kResultFalse tells the host that no audio was produced.
    EXPECT_EQ(wrap->process(block64.data), kResultFalse);
    EXPECT_EQ(effect->blocks64, 0);
    EXPECT_EQ(effect->blocks32, 0);
    EXPECT_EQ(block64.out, std::vector<double>(8, -3.0)) << "outputs untouched";
    // The parameter change is delivered although the block itself is refused.
    EXPECT_EQ(effect->setCalls, (std::vector<std::pair<VstInt32, float>>{{1, 0.75f}}));

    ProcessData block32 = block(8);
    EXPECT_EQ(wrap->process(block32), kResultOk) << "32-bit blocks keep working";
    EXPECT_EQ(effect->blocks32, 1);
}

// The system's effect through the adapter: blocks with parameter changes, a
// process context and events allocate nothing and lock nothing.
TEST(ProcessRealtime, NoAllocationNoLock)
{
    WrapPtr wrap(new WrapProbe());
    wrap->initialize(nullptr);
    // Real-time, 32-bit, 512 frames at 48 kHz, the same rate the context reports, so the counted
    // blocks cause no restart.
    ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
    wrap->setupProcessing(setup);
    wrap->setProcessing(true);

    StereoBuffers buffers(512);
    // A sine input gives the effect real signal to work on, and lets the output be checked for
    // finite samples.
    for (size_t i = 0; i < 512; ++i)
        buffers.inL[i] = buffers.inR[i] = std::sin(0.05f * static_cast<float>(i));
    ParamChanges changes;
    changes.add(0, {{0, 0.2}, {100, 0.3}});
    changes.add(2, {{0, 0.8}});
    changes.add(kControllerParamId + 3, {{0, 0.5}, {9, 0.6}});
    changes.add(kProgramParamId, {{0, 0.0}});
    ProcessContext context{};
    context.sampleRate = 48000.0;
    context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid |
                    ProcessContext::kProjectTimeMusicValid;
    context.tempo = 128.0;
    EventList in, out;
    Event note{};
    note.type = Event::kNoteOnEvent;
    note.noteOn = {0, 60, 0.f, 0.8f, 0, -1};
    static const uint8 bytes[4] = {0xF0, 1, 2, 0xF7};
    Event sysex{};
    sysex.type = Event::kDataEvent;
    sysex.data = {4, DataEvent::kMidiSysEx, bytes};
    in.events = {note, sysex};

    ProcessData data{};
    buffers.attach(data, 512);
    data.inputParameterChanges = &changes;
    data.processContext = &context;
    data.inputEvents = &in;
    data.outputEvents = &out;
    wrap->process(data); // first block outside the count

    RealtimeCheck::start();
    for (int block = 0; block < 8; ++block)
    {
        context.projectTimeSamples += 512;
        // Moving the project time and changing the second point on every block keep the counted
        // blocks from being mere repeats of the first.
        changes.queues[0].points[1].value = 0.1 * block;
        wrap->process(data);
    }
    const RealtimeCheck::Counts counts = RealtimeCheck::stop();
    EXPECT_EQ(counts.allocations, 0);
    // Lock counting is not available everywhere; where it is not, only allocations are checked.
    if (RealtimeCheck::countsLocks())
    {
        EXPECT_EQ(counts.locks, 0);
    }
    // Every output sample must still be finite after eight blocks with changing parameters.
    for (float s : buffers.outL)
        ASSERT_TRUE(std::isfinite(s));
    wrap->terminate();
}

// An effect that sends MIDI from its processing: the events reach the host's
// output list, and neither the host callback nor process allocates or locks.
TEST(ProcessRealtime, MidiOutputNoAllocationNoLock)
{
    TestEffect* effect = nullptr;
    WrapPtr wrap = makeTestWrap({}, &effect);
    wrap->initialize(nullptr);
    // toSend is never cleared here, so the effect sends these three records on every block.
    effect->toSend.push_back(midiRecord(0x90, 60, 100, 3));
    effect->toSend.push_back(midiRecord(0xB0, 7, 64, 5));
    effect->toSend.push_back(midiRecord(0x80, 60, 0, 9));
    StereoBuffers buffers(64);
    EventList out;
    ProcessData data{};
    buffers.attach(data, 64);
    data.outputEvents = &out;
    wrap->process(data); // first block outside the count: the effect sizes its list

    RealtimeCheck::start();
    for (int block = 0; block < 8; ++block)
        wrap->process(data);
    const RealtimeCheck::Counts counts = RealtimeCheck::stop();
    EXPECT_EQ(counts.allocations, 0);
    if (RealtimeCheck::countsLocks())
    {
        EXPECT_EQ(counts.locks, 0);
    }
    // Nine blocks with three records each give 27 events. The last block's controller and note-off
    // end the list, the note-off at its delta of 9.
    ASSERT_EQ(out.events.size(), 27u);
    EXPECT_EQ(out.events[25].type, Event::kLegacyMIDICCOutEvent);
    EXPECT_EQ(out.events[26].type, Event::kNoteOffEvent);
    EXPECT_EQ(out.events[26].sampleOffset, 9);
    wrap->terminate();
}

} // namespace
