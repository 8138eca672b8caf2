// Set-up: host name, buses from the effect's counts and capabilities, accepted
// and refused layouts, sample sizes, latency, tail and the processing state.
#include "HostObjects.h"
#include "TestEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace TestHost;

namespace {

// One bus reduced to the four fields the tests compare. Equality checks all four, so a case fails
// on any difference in name, layout or channel count, bus type or flags.
struct BusView
{
    std::string name;
    int64 arrangement; // speaker arrangement for audio, channel count for events
    int32 busType;
    uint32 flags;
    bool operator==(const BusView& o) const
    {
        return name == o.name && arrangement == o.arrangement && busType == o.busType &&
               flags == o.flags;
    }
};

// Lets gtest print a BusView when an expectation fails. The arrangement is printed in hex because
// a speaker arrangement is a bit mask of speakers.
std::ostream& operator<<(std::ostream& out, const BusView& b)
{
    return out << "{" << b.name << ", " << std::hex << b.arrangement << std::dec << ", "
               << b.busType << ", " << b.flags << "}";
}

// Collects every bus of one media type and direction, in index order. Each view starts with
// channelCount; for audio buses that value is replaced by getBusArrangement's result, so audio
// buses compare by layout and event buses by channel count. Failed calls are non-fatal
// expectations, so the loop still collects the remaining buses.
std::vector<BusView> buses(WrapProbe& wrap, MediaType type, BusDirection dir)
{
    std::vector<BusView> out;
    for (int32 i = 0; i < wrap.getBusCount(type, dir); ++i)
    {
        BusInfo info{};
        EXPECT_EQ(wrap.getBusInfo(type, dir, i, info), kResultTrue);
        BusView view{narrow(info.name), info.channelCount, info.busType, info.flags};
        if (type == kAudio)
        {
            SpeakerArrangement arr = 0;
            EXPECT_EQ(wrap.getBusArrangement(dir, i, arr), kResultTrue);
            view.arrangement = static_cast<int64>(arr);
        }
        out.push_back(view);
    }
    return out;
}

// Short aliases keep the case tables below readable.
constexpr int64 kSt = SpeakerArr::kStereo;
constexpr int64 kMo = SpeakerArr::kMono;
constexpr uint32 kOn = BusInfo::kDefaultActive;

// A default WrapProbe must show one default-active stereo main bus each way and no event buses. It
// must accept only 32-bit samples and report latency 0 and tail 1.
TEST(Setup, TheSystemEffectHasOneStereoPair)
{
    WrapPtr wrap(new WrapProbe());
    HostApplication host(u"Test Host");
    ASSERT_EQ(wrap->initialize(&host), kResultOk);
    EXPECT_EQ(buses(*wrap, kAudio, kInput), (std::vector<BusView>{{"Stereo In", kSt, kMain, kOn}}));
    EXPECT_EQ(buses(*wrap, kAudio, kOutput),
              (std::vector<BusView>{{"Stereo Out", kSt, kMain, kOn}}));
    EXPECT_EQ(wrap->getBusCount(kEvent, kInput), 0);
    EXPECT_EQ(wrap->getBusCount(kEvent, kOutput), 0);
    EXPECT_EQ(wrap->hasMidiInput, 0);
    EXPECT_STREQ(wrap->hostName, "Test Host");
    EXPECT_EQ(wrap->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(wrap->canProcessSampleSize(kSample64), kResultFalse);
    // A value of 2 lies outside both defined symbolic sample sizes and must be refused rather than
    // treated as either one.
    EXPECT_EQ(wrap->canProcessSampleSize(2), kResultFalse);
    EXPECT_EQ(wrap->getLatencySamples(), 0u);
    EXPECT_EQ(wrap->getTailSamples(), 1u);
    EXPECT_EQ(wrap->terminate(), kResultOk);
    // The host starts with one reference of its own. A count of 1 after terminate means the
    // wrapper released every reference it took.
    EXPECT_EQ(host.refs, 1) << "host context still held after terminate";
}

TEST(Setup, BusesFromCountsAndCapabilities)
{
    // Each row sets the effect's input and output counts, its canDo answers and capability values,
    // and the four bus lists expected after initialize.
    struct Case
    {
        const char* what;
        VstInt32 ins, outs;
        std::map<std::string, VstInt32> canDo;
        std::map<VstInt32, VstIntPtr> caps;
        std::vector<BusView> audioIn, audioOut, eventIn, eventOut;
    };
    // Traced through the rows: 2 in and 4 out gives "Stereo Out" plus "Aux Out". 16 outputs gives
    // eight pairs named "Out 1/2" to "Out 15/16". 1 in and 1 out gives no audio bus at all. 0 in
    // and 8 out gives a single "Stereo Out". MIDI input is one channel unless sixteen channels or
    // channel parameters are reported, and its bus is not default-active; MIDI output has 16
    // channels and is active. sendVstEvents alone, with sendVstMidiEvent answering 0, gives no
    // event output.
    const std::vector<Case> cases = {
        {"4 outputs", 2, 4, {}, {}, {{"Stereo In", kSt, kMain, kOn}},
         {{"Stereo Out", kSt, kMain, kOn}, {"Aux Out", kSt, kMain, kOn}}, {}, {}},
        {"16 outputs", 2, 16, {}, {}, {{"Stereo In", kSt, kMain, kOn}},
         {{"Out 1/2", kSt, kMain, kOn}, {"Out 3/4", kSt, kMain, kOn}, {"Out 5/6", kSt, kMain, kOn},
          {"Out 7/8", kSt, kMain, kOn}, {"Out 9/10", kSt, kMain, kOn},
          {"Out 11/12", kSt, kMain, kOn}, {"Out 13/14", kSt, kMain, kOn},
          {"Out 15/16", kSt, kMain, kOn}},
         {}, {}},
        {"1 input 1 output", 1, 1, {}, {}, {}, {}, {}, {}},
        {"8 outputs", 0, 8, {}, {}, {}, {{"Stereo Out", kSt, kMain, kOn}}, {}, {}},
        {"MIDI in, one channel", 2, 2, {{"receiveVstMidiEvent", 1}}, {},
         {{"Stereo In", kSt, kMain, kOn}}, {{"Stereo Out", kSt, kMain, kOn}},
         {{"MIDI In", 1, kMain, 0}}, {}},
        {"MIDI in, sixteen channels", 2, 2, {{"receiveVstMidiEvent", 1}},
         {{kFeatureSixteenChannels, 1}}, {{"Stereo In", kSt, kMain, kOn}},
         {{"Stereo Out", kSt, kMain, kOn}}, {{"MIDI In", 16, kMain, 0}}, {}},
        {"MIDI in, channel parameters", 2, 2, {{"receiveVstMidiEvent", 1}},
         {{kFeatureChannelParams, 1}}, {{"Stereo In", kSt, kMain, kOn}},
         {{"Stereo Out", kSt, kMain, kOn}}, {{"MIDI In", 16, kMain, 0}}, {}},
        {"MIDI out", 2, 2, {{"sendVstEvents", 1}, {"sendVstMidiEvent", 1}}, {},
         {{"Stereo In", kSt, kMain, kOn}}, {{"Stereo Out", kSt, kMain, kOn}}, {},
         {{"MIDI Out", 16, kMain, kOn}}},
        {"events but not MIDI", 2, 2, {{"sendVstEvents", 1}, {"sendVstMidiEvent", 0}}, {},
         {{"Stereo In", kSt, kMain, kOn}}, {{"Stereo Out", kSt, kMain, kOn}}, {}, {}},
    };
    // Every case builds a fresh wrap, so no state carries over between rows. The trace names the
    // failing row.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestEffectConfig config;
        config.numInputs = c.ins;
        config.numOutputs = c.outs;
        config.canDo = c.canDo;
        config.capabilities = c.caps;
        WrapPtr wrap = makeTestWrap(config);
        ASSERT_EQ(wrap->initialize(nullptr), kResultOk);
        EXPECT_EQ(buses(*wrap, kAudio, kInput), c.audioIn);
        EXPECT_EQ(buses(*wrap, kAudio, kOutput), c.audioOut);
        EXPECT_EQ(buses(*wrap, kEvent, kInput), c.eventIn);
        EXPECT_EQ(buses(*wrap, kEvent, kOutput), c.eventOut);
        // The expected value depends only on whether the key is present. Every row that has the
        // key answers 1.
        EXPECT_EQ(wrap->hasMidiInput, c.canDo.count("receiveVstMidiEvent") ? 1 : 0);
    }

    // With 17 outputs the count is expected to be 8, the same as 16, so the unpaired 17th channel
    // gets no bus.
    TestEffectConfig seventeen;
    seventeen.numOutputs = 17;
    WrapPtr wrap = makeTestWrap(seventeen);
    wrap->initialize(nullptr);
    EXPECT_EQ(wrap->getBusCount(kAudio, kOutput), 8);
}

TEST(Setup, Layouts)
{
    // Each row gives the effect's counts and flags, the arrangements requested, the expected
    // result and the audio buses read back after the call.
    struct Case
    {
        const char* what;
        VstInt32 ins, outs, flags;
        std::vector<SpeakerArrangement> in, out;
        tresult result;
        std::vector<BusView> audioIn, audioOut; // after the call
    };
    const SpeakerArrangement st = SpeakerArr::kStereo, mo = SpeakerArr::kMono;
    const std::vector<BusView> stereoIn = {{"Stereo In", kSt, kMain, kOn}};
    const std::vector<BusView> stereoOut = {{"Stereo Out", kSt, kMain, kOn}};
    // A refused request leaves the buses as initialize built them. A mono pair is accepted only
    // with effFlagsCanMono, and the buses are then renamed "Mono In" and "Mono Out". With no
    // inputs and 8 outputs, four stereo outputs become "Out 1/2" to "Out 7/8", while five are
    // refused. With 2 in and 4 out, any request other than two stereo outputs still returns
    // kResultOk but leaves one "Stereo Out".
    const std::vector<Case> cases = {
        {"stereo pair", 2, 2, 0, {st}, {st}, kResultOk, stereoIn, stereoOut},
        {"mono pair refused", 2, 2, 0, {mo}, {mo}, kResultFalse, stereoIn, stereoOut},
        {"two outputs refused", 2, 2, 0, {st}, {st, st}, kResultFalse, stereoIn, stereoOut},
        {"stereo in mono out refused", 2, 2, 0, {st}, {mo}, kResultFalse, stereoIn, stereoOut},
        {"mono pair with canMono", 2, 2, effFlagsCanMono, {mo}, {mo}, kResultOk,
         {{"Mono In", kMo, kMain, kOn}}, {{"Mono Out", kMo, kMain, kOn}}},
        {"mono in stereo out with canMono", 2, 2, effFlagsCanMono, {mo}, {st}, kResultFalse,
         stereoIn, stereoOut},
        {"no inputs, four outputs", 0, 8, 0, {}, {st, st, st, st}, kResultOk, {},
         {{"Out 1/2", kSt, kMain, kOn}, {"Out 3/4", kSt, kMain, kOn}, {"Out 5/6", kSt, kMain, kOn},
          {"Out 7/8", kSt, kMain, kOn}}},
        {"no inputs, five outputs refused", 0, 8, 0, {}, {st, st, st, st, st}, kResultFalse, {},
         stereoOut},
        {"no inputs, an input refused", 0, 8, 0, {st}, {st}, kResultFalse, {}, stereoOut},
        {"no inputs, mono output refused", 0, 8, 0, {}, {mo}, kResultFalse, {}, stereoOut},
        {"4 outputs, two buses", 2, 4, 0, {st}, {st, st}, kResultOk, stereoIn,
         {{"Stereo Out", kSt, kMain, kOn}, {"Aux Out", kSt, kMain, kOn}}},
        {"4 outputs, one bus", 2, 4, 0, {st}, {st}, kResultOk, stereoIn, stereoOut},
        {"4 outputs, three buses", 2, 4, 0, {st}, {st, st, st}, kResultOk, stereoIn, stereoOut},
        {"4 outputs, anything", 2, 4, 0, {mo, mo}, {}, kResultOk, stereoIn, stereoOut},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestEffectConfig config;
        config.numInputs = c.ins;
        config.numOutputs = c.outs;
        config.flags = c.flags;
        WrapPtr wrap = makeTestWrap(config);
        ASSERT_EQ(wrap->initialize(nullptr), kResultOk);
        // Copies give writable arrays for setBusArrangements. An empty list passes a count of 0.
        std::vector<SpeakerArrangement> in = c.in, out = c.out;
        EXPECT_EQ(wrap->setBusArrangements(in.data(), static_cast<int32>(in.size()), out.data(),
                                           static_cast<int32>(out.size())),
                  c.result);
        EXPECT_EQ(buses(*wrap, kAudio, kInput), c.audioIn);
        EXPECT_EQ(buses(*wrap, kAudio, kOutput), c.audioOut);
    }
}

// Null arrays are refused even when their counts are 1, and the existing single output bus is
// kept.
TEST(Setup, LayoutWithNullArraysIsRefused)
{
    WrapPtr wrap(new WrapProbe());
    wrap->initialize(nullptr);
    SpeakerArrangement st = SpeakerArr::kStereo;
    EXPECT_EQ(wrap->setBusArrangements(nullptr, 1, &st, 1), kResultFalse);
    EXPECT_EQ(wrap->setBusArrangements(&st, 1, nullptr, 1), kResultFalse);
    EXPECT_EQ(wrap->getBusCount(kAudio, kOutput), 1);
}

TEST(Setup, HostName)
{
    struct Case
    {
        const char* what;
        std::u16string name;
        std::string stored;
    };
    // A 128-unit name comes back as 127 characters. U+0142 is stored as 0x42, which is its low
    // byte, so each UTF-16 unit is narrowed rather than converted. The literal is split after \x42
    // because "B" is a hex digit and would otherwise join the escape.
    const Case cases[] = {
        {"plain", u"Ardour", "Ardour"},
        {"128 units, no zero", std::u16string(128, u'n'), std::string(127, 'n')},
        {"low byte kept", u"A\u0142B", "A\x42" "B"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WrapPtr wrap(new WrapProbe());
        HostApplication host(c.name);
        wrap->initialize(&host);
        EXPECT_EQ(std::string(wrap->hostName), c.stored);
        // Two references: the wrapper holds the context once, and any reference taken to read the
        // name has been given back.
        EXPECT_EQ(host.refs, 2) << "context held once, application released";
        wrap->terminate();
    }

    // A context without the application interface yields an empty host name.
    WrapPtr wrap(new WrapProbe());
    PlainContext plain;
    EXPECT_EQ(wrap->initialize(&plain), kResultOk);
    EXPECT_STREQ(wrap->hostName, "");
    // A second initialize takes the new name but keeps the first context and buses.
    HostApplication second(u"Second");
    // The second initialize is refused, yet its name is stored. The new context is not kept (refs
    // stays 1) and the bus count stays at 1.
    EXPECT_EQ(wrap->initialize(&second), kResultFalse);
    EXPECT_STREQ(wrap->hostName, "Second");
    EXPECT_EQ(second.refs, 1);
    EXPECT_EQ(wrap->getBusCount(kAudio, kInput), 1);
    wrap->terminate();
    // Terminate releases the first context and clears the buses, after which initialize succeeds
    // again and rebuilds them.
    EXPECT_EQ(plain.refs, 1);
    EXPECT_EQ(wrap->getBusCount(kAudio, kInput), 0);
    EXPECT_EQ(wrap->initialize(&second), kResultOk);
    EXPECT_EQ(wrap->getBusCount(kAudio, kInput), 1);
    wrap->terminate();
}

TEST(Setup, SampleSizesLatencyAndTail)
{
    TestEffectConfig config;
    // effFlagsCanDoubleReplacing enables 64-bit samples. The initial delay and tail size are
    // expected back unchanged as latency and tail.
    config.flags = effFlagsCanDoubleReplacing;
    config.initialDelay = 64;
    config.tailSize = 4410;
    WrapPtr wrap = makeTestWrap(config);
    EXPECT_EQ(wrap->canProcessSampleSize(kSample64), kResultTrue);
    EXPECT_EQ(wrap->canProcessSampleSize(-1), kResultFalse);
    EXPECT_EQ(wrap->getLatencySamples(), 64u);
    EXPECT_EQ(wrap->getTailSamples(), 4410u);
}

// A set-up with a sample size that canProcessSampleSize refuses is refused too,
// and changes nothing; one the effect can take is stored.
TEST(Setup, SampleSizeTheEffectCannotTakeIsRefused)
{
    // Rows pair the effect's flags with a requested size and the expected setupProcessing result.
    struct Case
    {
        VstInt32 flags;
        int32 size;
        tresult expected;
    };
    const Case cases[] = {
        {0, kSample32, kResultOk},
        {0, kSample64, kResultFalse},
        {0, 7, kResultFalse},
        {0, -1, kResultFalse},
        {effFlagsCanDoubleReplacing, kSample64, kResultOk},
        {effFlagsCanDoubleReplacing, kSample32, kResultOk},
        {effFlagsCanDoubleReplacing, 7, kResultFalse},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << ", size " << c.size);
        TestEffectConfig config;
        config.flags = c.flags;
        TestEffect* effect = nullptr;
        WrapPtr wrap = makeTestWrap(config, &effect);
        // Clearing the log leaves only the calls made by setupProcessing to check.
        effect->log.clear();
        // Fields in order are process mode, symbolic sample size, block size and sample rate.
        // Offline mode lets a refused call be seen to leave isOffline false.
        ProcessSetup setup{kOffline, c.size, 256, 48000.0};
        EXPECT_EQ(wrap->setupProcessing(setup), c.expected);
        // setupProcessing must give the same verdict as canProcessSampleSize for every size.
        EXPECT_EQ(wrap->canProcessSampleSize(c.size) == kResultTrue, c.expected == kResultOk);
        const ProcessSetup& stored = wrap->processSetup;
        if (c.expected == kResultOk)
        {
            EXPECT_EQ(stored.symbolicSampleSize, c.size);
            // An accepted set-up passes rate and block size to the effect, then suspends and
            // resumes it, in that order.
            EXPECT_EQ(effect->log, (std::vector<std::string>{"rate 48000", "block 256",
                                                             "suspend", "resume"}));
        }
        else
        {
            // A refused set-up leaves the stored defaults as they were: 32-bit, 1024 samples,
            // 44100 Hz, realtime. The effect sees no call and offline mode stays off.
            EXPECT_EQ(stored.symbolicSampleSize, kSample32);
            EXPECT_EQ(stored.maxSamplesPerBlock, 1024);
            EXPECT_EQ(stored.sampleRate, 44100.0);
            EXPECT_EQ(stored.processMode, kRealtime);
            EXPECT_TRUE(effect->log.empty());
            EXPECT_FALSE(wrap->isOffline.load());
        }
    }
}

// A rate that process would keep from the effect is refused here too, as the
// effect would get it: nothing of the set-up is stored and the effect is not
// restarted. 1e300 and 1e-300 are finite doubles that narrow to inf and 0.
TEST(Setup, UnusableSampleRateIsRefused)
{
    struct Case
    {
        double rate;
        tresult expected;
    };
    // 1e300 and 1e-300 are refused along with NaN, zero, negative and infinite rates.
    const Case cases[] = {
        {std::nan(""), kResultFalse}, {0.0, kResultFalse},    {-48000.0, kResultFalse},
        {1e300, kResultFalse},        {1e-300, kResultFalse}, {HUGE_VAL, kResultFalse},
        {96000.0, kResultOk},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        TestEffect* effect = nullptr;
        WrapPtr wrap = makeTestWrap(TestEffectConfig{}, &effect);
        // A first valid set-up records known values (48000 Hz, 512 samples, realtime), so a
        // refused second call can be shown to keep them.
        ProcessSetup before{kRealtime, kSample32, 512, 48000.0};
        ASSERT_EQ(wrap->setupProcessing(before), kResultOk);
        effect->log.clear();

        ProcessSetup setup{kOffline, kSample32, 256, c.rate};
        EXPECT_EQ(wrap->setupProcessing(setup), c.expected);
        const ProcessSetup& stored = wrap->processSetup;
        if (c.expected == kResultOk)
        {
            EXPECT_EQ(stored.sampleRate, c.rate);
            // The effect holds its rate as float, so the comparison uses the narrowed value.
            EXPECT_EQ(effect->getSampleRate(), static_cast<float>(c.rate));
            EXPECT_EQ(effect->log, (std::vector<std::string>{"rate 96000", "block 256",
                                                             "suspend", "resume"}));
            EXPECT_TRUE(wrap->isOffline.load());
        }
        else
        {
            // Every value of the earlier set-up must survive, and the effect's own rate stays at
            // 48000.
            EXPECT_EQ(stored.sampleRate, 48000.0);
            EXPECT_EQ(stored.maxSamplesPerBlock, 512);
            EXPECT_EQ(stored.processMode, kRealtime);
            EXPECT_EQ(effect->getSampleRate(), 48000.f);
            EXPECT_TRUE(effect->log.empty());
            EXPECT_FALSE(wrap->isOffline.load());
        }
    }
}

TEST(Setup, ProcessingRestartsTheEffect)
{
    TestEffect* effect = nullptr;
    WrapPtr wrap = makeTestWrap(TestEffectConfig{}, &effect);

    ProcessSetup setup{kOffline, kSample32, 256, 48000.0};
    EXPECT_EQ(wrap->setupProcessing(setup), kResultOk);
    // Even the first set-up restarts the effect: rate, block size, suspend, resume.
    EXPECT_EQ(effect->log,
              (std::vector<std::string>{"rate 48000", "block 256", "suspend", "resume"}));
    EXPECT_TRUE(wrap->isOffline.load());
    // The effect's query to the host reports the offline level after an offline set-up.
    EXPECT_EQ(effect->host(audioMasterGetCurrentProcessLevel), kVstProcessLevelOffline);

    // Realtime and prefetch both clear offline mode and report the realtime level.
    for (int32 mode : {kRealtime, kPrefetch})
    {
        setup.processMode = mode;
        wrap->setupProcessing(setup);
        EXPECT_FALSE(wrap->isOffline.load());
        EXPECT_EQ(effect->host(audioMasterGetCurrentProcessLevel), kVstProcessLevelRealtime);
    }

    effect->log.clear();
    // setProcessing(true) logs nothing here, since set-up already left the effect resumed. The
    // first false suspends it and a second false adds nothing.
    EXPECT_EQ(wrap->setProcessing(true), kResultOk);
    EXPECT_TRUE(effect->log.empty());
    EXPECT_EQ(wrap->setProcessing(false), kResultOk);
    EXPECT_EQ(wrap->setProcessing(false), kResultOk);
    EXPECT_EQ(effect->log, std::vector<std::string>{"suspend"});
    // Any non-zero value counts as true and resumes the effect, adding only "resume".
    EXPECT_EQ(wrap->setProcessing(7), kResultOk);
    EXPECT_EQ(effect->log, (std::vector<std::string>{"suspend", "resume"}));
    // Activation succeeds, and no process-context fields are requested from the host.
    EXPECT_EQ(wrap->setActive(true), kResultOk);
    EXPECT_EQ(wrap->getProcessContextRequirements(), 0u);
}

} // namespace
