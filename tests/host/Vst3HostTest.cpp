// A VST 3 host in miniature: loads the built bundle's library, enters the
// module, takes the factory and drives the plug-in only through the public
// VST 3 interfaces with host objects of its own.
#define INIT_CLASS_IID // this program defines the interface IDs it uses
#include "BundleLoader.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace TestHost;

namespace {

// The 16-byte class ID the built library reports; the factory tests compare it byte for byte with
// what the factory hands out.
const TUID& kClassId = ferrovaneClassId();

// Each test starts with the bundle's library open, its module entered and the factory taken.
// TearDown checks that nothing outlives the test: the component, the factory and the module entry
// must each end with exactly one release or exit.
class Vst3Host : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bundle.open());
        ASSERT_TRUE(bundle.enterModule());
        factory = bundle.factory;
    }
    void TearDown() override
    {
        // When a test has called create(), this is the last reference the host holds, so anything
        // above zero means the plug-in or a query kept one.
        if (component)
        {
            EXPECT_EQ(component->release(), 0u) << "the plug-in outlived its last release";
        }
        if (bundle.factory)
        {
            // The factory must drop to zero with this release, and only the first exitModule may
            // succeed, so entries and exits pair one to one.
            EXPECT_EQ(bundle.releaseFactory(), 0u);
            EXPECT_TRUE(bundle.exitModule());
            EXPECT_FALSE(bundle.exitModule()) << "one exit per entry";
        }
    }

    // Creates the plug-in and initialises it with this host.
    void create()
    {
        // After this line only `component` holds a reference, yet `processor` and `controller`
        // stay usable as long as it lives.
        ASSERT_TRUE(bundle.createPlugin(&hostApp, component, processor, controller));
        processor->release(); // faces of the same object: the component's reference keeps them
        controller->release();
    }

    BundleLoader bundle;
    // Borrowed from the bundle; it is never released through this pointer, only through
    // bundle.releaseFactory in TearDown.
    IPluginFactory* factory = nullptr;
    // The tests expect its refs to be back at 1 after terminate, so every reference the plug-in
    // took on the host context during initialize has been given back.
    HostApplication hostApp{u"Ferrovane Test Host"};
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
};

TEST_F(Vst3Host, FactoryAndClassInformation)
{
    PFactoryInfo info;
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Ostrevan");
    EXPECT_GT(std::strlen(info.url), 0u);
    EXPECT_GT(std::strlen(info.email), 0u);
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
    EXPECT_EQ(factory->countClasses(), 1);

    PClassInfo classInfo;
    ASSERT_EQ(factory->getClassInfo(0, &classInfo), kResultOk);
    EXPECT_EQ(std::memcmp(classInfo.cid, kClassId, 16), 0);
    EXPECT_EQ(classInfo.cardinality, PClassInfo::kManyInstances);
    EXPECT_STREQ(classInfo.category, "Audio Module Class");
    EXPECT_STREQ(classInfo.name, "Ferrovane");

    // query returns an added reference, which is why each factory face is released once its checks
    // are done.
    auto* factory2 = query<IPluginFactory2>(factory);
    ASSERT_NE(factory2, nullptr);
    PClassInfo2 info2;
    ASSERT_EQ(factory2->getClassInfo2(0, &info2), kResultOk);
    EXPECT_EQ(std::memcmp(info2.cid, kClassId, 16), 0);
    EXPECT_STREQ(info2.subCategories, "Fx|Filter");
    EXPECT_STREQ(info2.vendor, "Ostrevan");
    EXPECT_STREQ(info2.version, "1.2.5");
    EXPECT_STREQ(info2.sdkVersion, "VST 3.7.5");
    EXPECT_EQ(info2.classFlags, 0u);
    factory2->release();

    auto* factory3 = query<IPluginFactory3>(factory);
    ASSERT_NE(factory3, nullptr);
    PClassInfoW infoW;
    ASSERT_EQ(factory3->getClassInfoUnicode(0, &infoW), kResultOk);
    EXPECT_EQ(narrow(infoW.name), "Ferrovane");
    EXPECT_EQ(narrow(infoW.vendor), "Ostrevan");
    EXPECT_EQ(narrow(infoW.version), "1.2.5");
    factory3->release();

    // A second GetPluginFactory: the same factory with one more reference.
    IPluginFactory* again = bundle.getFactory();
    EXPECT_EQ(again, factory);
    // Releasing the second reference leaves one, the fixture's own, and the factory still answers
    // countClasses afterwards.
    EXPECT_EQ(again->release(), 1u);
    EXPECT_EQ(factory->countClasses(), 1);
}

TEST_F(Vst3Host, InterfacesOfTheInstance)
{
    create();
    // Each face is released right after the query so that the component's final release in
    // TearDown can still reach zero.
    const FUID* offered[] = {&IComponent::iid,      &IAudioProcessor::iid,
                             &IEditController::iid, &IEditController2::iid,
                             &IUnitInfo::iid,       &IMidiMapping::iid,
                             &IPluginBase::iid,     &IProcessContextRequirements::iid,
                             &FUnknown::iid};
    for (const FUID* iid : offered)
    {
        void* face = nullptr;
        EXPECT_EQ(component->queryInterface(*iid, &face), kResultOk);
        ASSERT_NE(face, nullptr);
        static_cast<FUnknown*>(face)->release();
    }
    // The out pointer is set to a non-null marker first, so the two refused queries show what the
    // plug-in does with it: left untouched for IConnectionPoint, cleared to null for IPlugView.
    void* face = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(component->queryInterface(IConnectionPoint::iid, &face), kNoInterface);
    EXPECT_EQ(face, reinterpret_cast<void*>(0x1));
    EXPECT_EQ(component->queryInterface(IPlugView::iid, &face), kNoInterface);
    EXPECT_EQ(face, nullptr);
    EXPECT_EQ(component->terminate(), kResultOk);
    EXPECT_EQ(hostApp.refs, 1);
}

TEST_F(Vst3Host, BusesAndLayouts)
{
    create();
    EXPECT_EQ(component->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(component->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(component->getBusCount(kEvent, kInput), 0);
    EXPECT_EQ(component->getBusCount(kEvent, kOutput), 0);
    BusInfo bus{};
    ASSERT_EQ(component->getBusInfo(kAudio, kInput, 0, bus), kResultTrue);
    EXPECT_EQ(narrow(bus.name), "Stereo In");
    EXPECT_EQ(bus.channelCount, 2);
    EXPECT_EQ(bus.busType, kMain);
    EXPECT_EQ(bus.flags, static_cast<uint32>(BusInfo::kDefaultActive));
    ASSERT_EQ(component->getBusInfo(kAudio, kOutput, 0, bus), kResultTrue);
    EXPECT_EQ(narrow(bus.name), "Stereo Out");
    EXPECT_EQ(bus.channelCount, 2);
    // There is only output bus 0, so index 1 is refused as an invalid argument rather than with
    // kResultFalse.
    EXPECT_EQ(component->getBusInfo(kAudio, kOutput, 1, bus), kInvalidArgument);
    EXPECT_EQ(component->activateBus(kAudio, kInput, 0, true), kResultTrue);
    EXPECT_EQ(component->activateBus(kAudio, kOutput, 0, true), kResultTrue);

    SpeakerArrangement stereo = SpeakerArr::kStereo, mono = SpeakerArr::kMono;
    SpeakerArrangement twoOuts[2] = {stereo, stereo};
    // Only one stereo bus in and one stereo bus out is accepted; a mono side or a second output
    // bus gets kResultFalse, and the output then still reports stereo.
    EXPECT_EQ(processor->setBusArrangements(&stereo, 1, &stereo, 1), kResultOk);
    EXPECT_EQ(processor->setBusArrangements(&mono, 1, &mono, 1), kResultFalse);
    EXPECT_EQ(processor->setBusArrangements(&stereo, 1, &mono, 1), kResultFalse);
    EXPECT_EQ(processor->setBusArrangements(&stereo, 1, twoOuts, 2), kResultFalse);
    SpeakerArrangement arrangement = 0;
    EXPECT_EQ(processor->getBusArrangement(kOutput, 0, arrangement), kResultTrue);
    EXPECT_EQ(arrangement, SpeakerArr::kStereo);
    EXPECT_EQ(processor->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(processor->canProcessSampleSize(kSample64), kResultFalse);
    EXPECT_EQ(processor->getLatencySamples(), 0u);
    EXPECT_EQ(processor->getTailSamples(), 1u);
    component->terminate();
}

TEST_F(Vst3Host, Parameters)
{
    create();
    ASSERT_EQ(controller->getParameterCount(), 5);
    struct Row
    {
        ParamID id;
        std::string title, units;
        int32 flags, stepCount;
    };
    // Rows are in the order getParameterInfo is asked for by index, so the row for index i
    // describes the parameter at index i.
    const Row rows[] = {{0, "knob", "Hz", 0x1, 0},
                        {1, "drive", "%", 0x1, 0},
                        {2, "reso", "%", 0x1, 0},
                        {3, "Bypass", "", 0x10001, 0},
                        {0x70726F67, "Program", "", 0x8011, 1}};
    for (int32 i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
        EXPECT_EQ(info.id, rows[i].id);
        EXPECT_EQ(narrow(info.title), rows[i].title);
        EXPECT_EQ(narrow(info.units), rows[i].units);
        EXPECT_EQ(info.flags, rows[i].flags);
        EXPECT_EQ(info.stepCount, rows[i].stepCount);
        // On a fresh instance nothing has moved a parameter yet, so each current normalised value
        // equals its default.
        EXPECT_EQ(info.defaultNormalizedValue, controller->getParamNormalized(info.id));
    }
    ParameterInfo info{};
    EXPECT_EQ(controller->getParameterInfo(5, info), kResultFalse);

    struct Text
    {
        ParamID id;
        double value;
        std::string text;
    };
    const Text texts[] = {{0, 0.25, "1169"}, {0, 0.5, "---"}, {2, 0.5, "50"},
                          {3, 1.0, "On"},    {3, 0.0, "Off"}, {0x70726F67, 0.0, "1"}};
    for (const Text& t : texts)
    {
        String128 out{};
        EXPECT_EQ(controller->getParamStringByValue(t.id, t.value, out), kResultOk);
        EXPECT_EQ(narrow(out), t.text) << t.id << " at " << t.value;
    }
    std::u16string fifty = u"50";
    double value = -1.0;
    // Drive reads "50" as 0.5 and maps 0.25 to 25, which fits a plain range of 0 to 100; the knob
    // parameter refuses the same text with kResultFalse.
    EXPECT_EQ(controller->getParamValueByString(1, &fifty[0], value), kResultOk);
    EXPECT_EQ(value, 0.5);
    EXPECT_EQ(controller->getParamValueByString(0, &fifty[0], value), kResultFalse);
    EXPECT_EQ(controller->normalizedParamToPlain(1, 0.25), 25.0);

    auto* mapping = query<IMidiMapping>(component);
    ASSERT_NE(mapping, nullptr);
    ParamID mapped = 0;
    // MIDI controller 7 on bus 0, channel 0 is answered with kResultOk, but the ID it returns is
    // kNoParamId.
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 0, 7, mapped), kResultOk);
    EXPECT_EQ(mapped, kNoParamId);
    mapping->release();
    component->terminate();
}

// The same blocks, parameter changes and sample-rate change through the VST 3
// adapter and straight into the effect through its VST 2.4 entry give the same
// output, bit for bit.
TEST_F(Vst3Host, AutomationReachesTheAudioAsInTheEffectItself)
{
    create();
    ComponentHandler handler;
    // The handler records every call the controller makes to the host, and the test expects none
    // at the end.
    ASSERT_EQ(controller->setComponentHandler(&handler), kResultTrue);
    ProcessSetup setup{kRealtime, kSample32, 256, 44100.0};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(component->setActive(true), kResultOk);
    ASSERT_EQ(processor->setProcessing(true), kResultOk);

    // Opcode 1 (audioMasterVersion) is answered with 2400, which makes the host a VST 2.4 host.
    AEffect* direct = bundle.vst2Main([](AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*,
                                         float) -> VstIntPtr { return opcode == 1 ? 2400 : 0; });
    ASSERT_NE(direct, nullptr);
    auto dispatch = [direct](VstInt32 opcode, VstIntPtr value, float opt) {
        return direct->dispatcher(direct, opcode, 0, value, nullptr, opt);
    };
    // These calls give the direct effect the same rate and block size as the adapter, then switch
    // it off and on, as setActive and setProcessing do on the adapter side.
    dispatch(effSetSampleRate, 0, 44100.f);
    dispatch(effSetBlockSize, 256, 0.f);
    dispatch(effMainsChanged, 0, 0.f);
    dispatch(effMainsChanged, 1, 0.f);

    constexpr int32 kFrames = 256;
    StereoBuffers viaHost(kFrames);
    std::vector<float> inL(kFrames), inR(kFrames), outL(kFrames), outR(kFrames);
    float* directIn[2] = {inL.data(), inR.data()};
    float* directOut[2] = {outL.data(), outR.data()};
    ProcessContext context{};
    context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid;
    context.tempo = 120.0;

    for (int block = 0; block < 24; ++block)
    {
        SCOPED_TRACE(block);
        for (int32 i = 0; i < kFrames; ++i)
        {
            // The signal is built from the absolute frame index, so both paths get one continuous
            // input across blocks, with identical samples written to each.
            const float t = static_cast<float>(block * kFrames + i);
            inL[static_cast<size_t>(i)] = viaHost.inL[static_cast<size_t>(i)] =
                0.8f * std::sin(0.031f * t) + 0.1f * std::sin(0.7f * t);
            inR[static_cast<size_t>(i)] = viaHost.inR[static_cast<size_t>(i)] =
                0.6f * std::sin(0.013f * t);
        }
        // The knob sweeps through all three zones; drive and resonance move.
        const double knob = block < 8 ? 0.1 + 0.04 * block : 0.95 - 0.035 * (block - 8);
        // For example, block 3 gives knob 0.22 and drive 0.36, while block 8 jumps the knob to
        // 0.95 and block 23 brings it back down to 0.425.
        const double drive = 0.3 + 0.02 * block;
        ParamChanges changes;
        // The adapter gets a point at sample 0 and the target at sample 100, while the direct
        // effect below gets only the target; the outputs must still match.
        changes.add(0, {{0, knob - 0.01}, {100, knob}});
        changes.add(1, {{17, drive}});
        if (block == 12)
            changes.add(2, {{0, 0.7}});
        // From block 10 the adapter's context reports 48000 Hz, although setupProcessing was given
        // 44100.
        context.sampleRate = block < 10 ? 44100.0 : 48000.0;
        context.projectTimeSamples = block * kFrames;

        ProcessData data{};
        viaHost.attach(data, kFrames);
        data.inputParameterChanges = &changes;
        data.processContext = &context;
        ASSERT_EQ(processor->process(data), kResultOk);

        // The direct effect changes rate before it processes block 10, the same block from which
        // the adapter's context reports 48000, and mains off and on restarts it at that rate.
        if (block == 10)
        {
            dispatch(effSetSampleRate, 0, 48000.f);
            dispatch(effMainsChanged, 0, 0.f);
            dispatch(effMainsChanged, 1, 0.f);
        }
        direct->setParameter(direct, 0, static_cast<float>(knob));
        direct->setParameter(direct, 1, static_cast<float>(drive));
        if (block == 12)
            direct->setParameter(direct, 2, 0.7f);
        direct->processReplacing(direct, directIn, directOut, kFrames);

        for (size_t i = 0; i < static_cast<size_t>(kFrames); ++i)
        {
            // This compares floats exactly, so the two paths must agree bit for bit, and ASSERT
            // stops the test at the first frame that differs.
            ASSERT_EQ(viaHost.outL[i], outL[i]) << "frame " << i;
            ASSERT_EQ(viaHost.outR[i], outR[i]) << "frame " << i;
        }
        // The controller must report the last point of the queue, not the first one at knob -
        // 0.01.
        EXPECT_EQ(controller->getParamNormalized(0), knob);
    }
    dispatch(effClose, 0, 0.f);

    EXPECT_EQ(processor->setProcessing(false), kResultOk);
    EXPECT_EQ(component->setActive(false), kResultOk);
    EXPECT_TRUE(handler.calls.empty()) << "the host's own changes are not echoed";
    EXPECT_EQ(component->terminate(), kResultOk);
    EXPECT_EQ(handler.refs, 1) << "component handler released by terminate";
    EXPECT_EQ(hostApp.refs, 1) << "host context released by terminate";
}

TEST_F(Vst3Host, ManyInstancesAtOnce)
{
    std::vector<IComponent*> instances;
    for (int i = 0; i < 4; ++i)
    {
        // query adds a reference on the component face and the processor face is then released, so
        // each entry in `instances` holds the instance's only reference.
        auto* p = bundle.createInstance<IAudioProcessor>(&hostApp);
        ASSERT_NE(p, nullptr);
        instances.push_back(query<IComponent>(p));
        p->release();
    }
    for (IComponent* instance : instances)
    {
        EXPECT_EQ(instance->terminate(), kResultOk);
        // All four instances exist at once before any is terminated, and each release must bring
        // its own instance to zero.
        EXPECT_EQ(instance->release(), 0u);
    }
    // All four have been terminated, so every reference they took on the shared host context must
    // have been returned.
    EXPECT_EQ(hostApp.refs, 1);
}

} // namespace
