// Construction of the adapter: what it reads from the effect, the capability
// queries, the caches, and the linearity probe of each parameter's display.
#include "TestEffect.h"

#include "VST3Wrap.h"
#include "pluginterfaces/vst/ivstevents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// A display that shows `shown[k]` at the values 0, 0.5, 1 and anything else (k = 0..3).
TestEffectConfig probeConfig(std::string at0, std::string atHalf, std::string at1,
                             std::string atNow, float now)
{
    // One parameter whose display text is chosen by exact value, so each probe point and the
    // current value show text of the test's choosing. The lambda copies the strings because the
    // config outlives this call.
    TestEffectConfig config;
    config.numParams = 1;
    config.initialValues = {now};
    config.display = [=](VstInt32, float value, char* text) {
        const std::string& shown = value == 0.f ? at0 : value == 0.5f ? atHalf
                                                  : value == 1.f      ? at1
                                                                      : atNow;
        std::strcpy(text, shown.c_str());
    };
    return config;
}

TEST(Construction, LinearityProbe)
{
    struct Case
    {
        const char* what;
        std::string at0, atHalf, at1, atNow;
        float now;
        bool linear;
        float min, max, defaultPlain;
    };
    // A parameter is linear only when the texts at 0, 0.5 and 1 read as rising numbers with the
    // middle within 0.0001 of the midpoint, and the current text reads as a number. Signs and unit
    // words are allowed. Then min and max are the numbers read at 0 and 1, and defaultPlain is the
    // number read now. Otherwise the range is 0..1 and defaultPlain is the normalized value. For
    // "rounded middle", the midpoint 50.5 misses 51 by 0.5, so it falls back.
    const Case cases[] = {
        {"even rise", "0", "50", "100", "25", 0.25f, true, 0.f, 100.f, 25.f},
        {"rounded middle", "1", "51", "100", "25", 0.25f, false, 0.f, 1.f, 0.25f},
        {"falling", "100", "50", "0", "75", 0.25f, false, 0.f, 1.f, 0.25f},
        {"constant", "7", "7", "7", "7", 0.25f, false, 0.f, 1.f, 0.25f},
        {"current text without number", "0", "50", "100", "---", 0.25f, false, 0.f, 1.f, 0.25f},
        {"units and signs", "-6.0 dB", "-3.0 dB", "0.0 dB", "-4.5 dB", 0.25f, true, -6.f, 0.f,
         -4.5f},
        {"plus sign", "+2 st", "+3 st", "+4 st", "+3 st", 0.25f, true, 2.f, 4.f, 3.f},
        {"words", "Off", "Half", "On", "Off", 0.25f, false, 0.f, 1.f, 0.25f},
        {"within 0.0001", "0", "0.50009", "1", "0.5", 0.25f, true, 0.f, 1.f, 0.5f},
        {"middle outside", "0", "0.5002", "1", "0.5", 0.25f, false, 0.f, 1.f, 0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestEffect* effect = nullptr;
        WrapPtr wrap = makeTestWrap(probeConfig(c.at0, c.atHalf, c.at1, c.atNow, c.now), &effect);
        ASSERT_EQ(wrap->paramInfos.size(), 1u);
        const auto& info = wrap->paramInfos[0];
        EXPECT_EQ(info.isLinear, c.linear);
        EXPECT_EQ(info.minValue, c.min);
        EXPECT_EQ(info.maxValue, c.max);
        EXPECT_EQ(info.defaultPlain, c.defaultPlain);
        // defaultNormalized is the value the effect held, whichever way the probe went.
        EXPECT_EQ(info.defaultNormalized, c.now);
        // The probe sets 0, 0.5, 1 and then the old value back.
        ASSERT_EQ(effect->setCalls.size(), 4u);
        EXPECT_EQ(effect->setCalls[3], std::make_pair(VstInt32{0}, c.now));
        EXPECT_EQ(effect->values[0], c.now);
    }
}

TEST(Construction, UnitLabels)
{
    struct Case
    {
        std::string label;
        std::string units;
    };
    // Leading spaces are dropped, a label of spaces only becomes empty, a tab is kept, and 64
    // characters pass whole. The rest of units must be zero.
    const Case cases[] = {
        {"  Hz", "Hz"},
        {"    ", ""},
        {std::string(64, 'u'), std::string(64, 'u')},
        {"\tdB", "\tdB"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("'" + c.label + "'");
        TestEffectConfig config;
        config.numParams = 1;
        // Captures c by reference; the label is read while makeTestWrap runs, inside this
        // iteration.
        config.label = [&](VstInt32, char* text) { std::strcpy(text, c.label.c_str()); };
        WrapPtr wrap = makeTestWrap(config);
        const auto& info = wrap->paramInfos[0];
        EXPECT_EQ(std::string(info.units), c.units);
        for (size_t i = c.units.size(); i < sizeof(info.units); ++i)
            ASSERT_EQ(info.units[i], 0) << "at " << i;
    }
}

TEST(Construction, NoParametersMeansNoProbe)
{
    TestEffectConfig config;
    config.numParams = 0;
    TestEffect* effect = nullptr;
    WrapPtr wrap = makeTestWrap(config, &effect);
    EXPECT_TRUE(wrap->paramValues.empty());
    EXPECT_TRUE(wrap->paramInfos.empty());
    // With no parameters, the adapter asks the effect for no value and no label, and sets nothing.
    EXPECT_EQ(effect->getCalls, 0);
    EXPECT_EQ(effect->labelCalls, 0);
    EXPECT_TRUE(effect->setCalls.empty());
}

TEST(Construction, ReadsTheRecordAndAsksForCapabilities)
{
    TestEffectConfig config;
    config.numPrograms = 3;
    config.numParams = 2;
    config.numInputs = 0;
    config.numOutputs = 8;
    // canMono and programsAreChunks come from these two flags.
    config.flags = effFlagsCanMono | effFlagsProgramChunks;
    config.initialValues = {0.125f, 0.75f};
    // Only three of the five queried features are answered; the others answer 0. Nonzero answers
    // such as -3 are stored as given.
    config.capabilities = {{kFeaturePitchBend, 1}, {kFeatureControllers, -3},
                           {kFeatureChannelParams, 1}};
    TestEffect* effect = nullptr;
    WrapPtr wrap = makeTestWrap(config, &effect);

    // The effect's callbacks during construction all got 0, and afterwards user points at the
    // adapter.
    EXPECT_EQ(effect->answersDuringConstruction, 0) << "callback answered before user was set";
    EXPECT_EQ(effect->getAeffect()->user, wrap.get());
    EXPECT_EQ(wrap->numPrograms, 3);
    EXPECT_EQ(wrap->numParams, 2);
    EXPECT_EQ(wrap->numInputs, 0);
    EXPECT_EQ(wrap->numOutputs, 8);
    EXPECT_TRUE(wrap->canMono);
    EXPECT_TRUE(wrap->programsAreChunks);
    // The five features are queried in this fixed order.
    EXPECT_EQ(effect->capabilityQueries,
              (std::vector<VstInt32>{kFeaturePitchBend, kFeatureAftertouch, kFeatureControllers,
                                     kFeatureSixteenChannels, kFeatureChannelParams}));
    EXPECT_EQ(wrap->wantsPitchBend, 1);
    EXPECT_EQ(wrap->wantsAftertouch, 0);
    EXPECT_EQ(wrap->wantsControllers, -3);
    EXPECT_EQ(wrap->wantsChannelParams, 1);
    EXPECT_EQ(wrap->paramValues[0].load(), 0.125);
    EXPECT_EQ(wrap->paramValues[1].load(), 0.75);
    // With these answers the caches cover 16 channels: 16 pitch-bend and aftertouch slots, and 16
    // × 128 = 2048 controller slots, each controller starting at -1.0.
    EXPECT_EQ(wrap->pitchBendValues.size(), 16u);
    EXPECT_EQ(wrap->aftertouchValues.size(), 16u);
    EXPECT_EQ(wrap->controllerValues.size(), 2048u);
    for (const auto& v : wrap->controllerValues)
        ASSERT_EQ(v.load(), -1.0);
    // A fresh adapter is realtime and processing. It has no host-set program, no MIDI input, an
    // empty host name and a zero-filled VstTimeInfo.
    EXPECT_FALSE(wrap->isOffline.load());
    EXPECT_TRUE(wrap->isProcessing);
    EXPECT_FALSE(wrap->hostSetsProgram);
    EXPECT_EQ(wrap->hasMidiInput, 0);
    EXPECT_STREQ(wrap->hostName, "");
    ASSERT_NE(wrap->timeInfo, nullptr);
    const VstTimeInfo zero{};
    EXPECT_EQ(std::memcmp(wrap->timeInfo, &zero, sizeof(zero)), 0);
}

TEST(Construction, TheSystemEffect)
{
    // Built without a config, WrapProbe wraps its own effect of four parameters, one program, and
    // stereo in and out.
    WrapPtr wrap(new WrapProbe());
    EXPECT_EQ(wrap->numParams, 4);
    EXPECT_EQ(wrap->numPrograms, 1);
    EXPECT_EQ(wrap->numInputs, 2);
    EXPECT_EQ(wrap->numOutputs, 2);
    EXPECT_FALSE(wrap->canMono);
    EXPECT_FALSE(wrap->programsAreChunks);
    EXPECT_EQ(wrap->wantsPitchBend | wrap->wantsAftertouch | wrap->wantsControllers |
                  wrap->wantsSixteenChannels | wrap->wantsChannelParams,
              0);
    // Answering no feature, it keeps one channel: one pitch-bend slot, one aftertouch slot and 128
    // controller slots.
    EXPECT_EQ(wrap->pitchBendValues.size(), 1u);
    EXPECT_EQ(wrap->aftertouchValues.size(), 1u);
    EXPECT_EQ(wrap->controllerValues.size(), 128u);
    EXPECT_EQ(wrap->pitchBendValues[0].load(), -1.0);

    ASSERT_EQ(wrap->paramInfos.size(), 4u);
    const bool linear[] = {false, true, false, false}; // knob, drive, reso, Bypass
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(wrap->paramInfos[i].isLinear, linear[i]) << "parameter " << i;
    // Only parameter 1 reads as linear, over 0..100.
    EXPECT_EQ(wrap->paramInfos[1].minValue, 0.f);
    EXPECT_EQ(wrap->paramInfos[1].maxValue, 100.f);
    // The probe leaves every value as it found it.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(wrap->effect->getParameter(static_cast<VstInt32>(i)),
                  wrap->paramInfos[i].defaultNormalized);
}

TEST(Construction, InterfaceMap)
{
    WrapPtr wrap(new WrapProbe());
    // The starting FUnknown is taken through the IAudioProcessor face; every other face is asked
    // for through it.
    FUnknown* unknown = static_cast<IAudioProcessor*>(wrap.get());

    struct Case
    {
        const char* name;
        const TUID& iid;
    };
    const Case offered[] = {
        {"IComponent", IComponent::iid},
        {"IAudioProcessor", IAudioProcessor::iid},
        {"IProcessContextRequirements", IProcessContextRequirements::iid},
        {"IUnitInfo", IUnitInfo::iid},
        {"IEditController", IEditController::iid},
        {"IEditController2", IEditController2::iid},
        {"IPluginBase", IPluginBase::iid},
        {"IMidiMapping", IMidiMapping::iid},
        {"FUnknown", FUnknown::iid},
    };
    for (const Case& c : offered)
    {
        SCOPED_TRACE(c.name);
        void* face = nullptr;
        ASSERT_EQ(unknown->queryInterface(c.iid, &face), kResultOk);
        ASSERT_NE(face, nullptr);
        // Every face shares one count: an addRef through it shows on the object.
        auto* faceUnknown = static_cast<FUnknown*>(face);
        // The count starts at 1, held by wrap, and a successful query adds one. So addRef gives 3,
        // and the two releases bring it back to 1 before the next face.
        EXPECT_EQ(faceUnknown->addRef(), 3u);
        EXPECT_EQ(faceUnknown->release(), 2u);
        EXPECT_EQ(faceUnknown->release(), 1u);
    }

    // IMidiMapping through another face gives the same IMidiMapping face.
    void* viaUnits = nullptr;
    void* mapping = nullptr;
    ASSERT_EQ(unknown->queryInterface(IUnitInfo::iid, &viaUnits), kResultOk);
    ASSERT_EQ(static_cast<IUnitInfo*>(viaUnits)->queryInterface(IMidiMapping::iid, &mapping),
              kResultOk);
    // The IMidiMapping face is the same pointer however it is reached.
    EXPECT_EQ(mapping, static_cast<IMidiMapping*>(wrap.get()));
    static_cast<IUnitInfo*>(viaUnits)->release();
    static_cast<IMidiMapping*>(mapping)->release();

    // Two interfaces the object lacks are handled differently: for IConnectionPoint the out
    // pointer is left as it was, for IEventList it is set to null.
    void* untouched = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(unknown->queryInterface(IConnectionPoint::iid, &untouched), kNoInterface);
    EXPECT_EQ(untouched, reinterpret_cast<void*>(0x1234));

    void* cleared = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(unknown->queryInterface(IEventList::iid, &cleared), kNoInterface);
    EXPECT_EQ(cleared, nullptr);
}

TEST(Construction, LastReleaseDeletesEverything)
{
    TestEffectConfig config;
    TestEffect* effect = nullptr;
    WrapPtr wrap = makeTestWrap(config, &effect);
    // Events still waiting in the ring go with the adapter (the leak checker watches this).
    effect->toSend.push_back(midiRecord(0x90, 60, 100, 0));
    // onBlock sends the queued event, which stays in the adapter's ring.
    effect->onBlock();
    WrapProbe* raw = wrap.release();
    // wrap gives up ownership with the count at 1. addRef and two releases bring it to 0, which
    // deletes the adapter together with the waiting event.
    EXPECT_EQ(raw->addRef(), 2u);
    EXPECT_EQ(raw->release(), 1u);
    EXPECT_EQ(raw->release(), 0u);
}

} // namespace
