// Loads the built plug-in library as a VST 2.4 host does and drives the effect
// only through its AEffect record.
#include "BundleLoader.h"
#include "RealtimeCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace TestHost;

namespace {

// The callback records every opcode it receives. It answers audioMasterVersion with version and
// everything else with 0.
struct HostLog
{
    static inline VstIntPtr version = 2400;
    static inline std::vector<VstInt32> opcodes;
    static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
    {
        opcodes.push_back(opcode);
        return opcode == audioMasterVersion ? version : 0;
    }
};

class Vst2Host : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bundle.open());
        ASSERT_NE(bundle.symbol<BundleLoader::PluginMainFunction>("VSTPluginMain"), nullptr);
        // version is static, so it is reset here after a test has set it to 0.
        HostLog::version = 2400;
        HostLog::opcodes.clear();
    }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.f)
    {
        return effect.dispatch(opcode, index, value, ptr, opt);
    }
    // The buffer starts zeroed, so if the plug-in writes nothing the result is an empty string;
    // the conversion stops at the first NUL.
    std::string text(VstInt32 opcode, VstInt32 index = 0)
    {
        char buffer[256] = {};
        dispatch(opcode, index, 0, buffer);
        return buffer;
    }

    BundleLoader bundle;
    // Declared after bundle, it is destroyed first, because members are destroyed in reverse
    // order.
    Vst2Effect effect; // closed before the bundle
};

TEST_F(Vst2Host, OnlyTheEntrySymbolsAreExported)
{
    // Neither the plain name nor its C++ mangled form may be exported.
    EXPECT_EQ(bundle.symbol<void*>("createEffectInstance"), nullptr);
    EXPECT_EQ(bundle.symbol<void*>("_Z20createEffectInstancePFlP7AEffectiilPvfE"), nullptr);
}

TEST_F(Vst2Host, HostWithoutVersionGetsNoEffect)
{
    HostLog::version = 0;
    EXPECT_EQ(bundle.vst2Main(HostLog::callback), nullptr);
    // Refused by a host with version 0, the plug-in made exactly one callback, the version query,
    // and returned no effect.
    EXPECT_EQ(HostLog::opcodes, std::vector<VstInt32>{audioMasterVersion});
}

TEST_F(Vst2Host, RecordNamesAndTexts)
{
    ASSERT_TRUE(effect.create(bundle, HostLog::callback));
    EXPECT_EQ(effect->magic, kEffectMagic);
    EXPECT_EQ(effect->numPrograms, 1);
    EXPECT_EQ(effect->numParams, 4);
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_TRUE(effect->flags & effFlagsCanReplacing);
    EXPECT_FALSE(effect->flags & effFlagsProgramChunks);
    EXPECT_EQ(effect->uniqueID, vstFourCC('O', 's', 'F', 'v'));

    dispatch(effOpen);
    EXPECT_EQ(text(effGetEffectName), "Ferrovane");
    EXPECT_EQ(text(effGetVendorString), "Ostrevan");
    EXPECT_EQ(text(effGetProductString), "Ferrovane");
    EXPECT_EQ(dispatch(effGetVendorVersion), 1006);
    EXPECT_EQ(dispatch(effGetPlugCategory), kPlugCategEffect);
    EXPECT_EQ(text(effGetProgramName), "Init");
    const char* names[] = {"knob", "drive", "reso", "Bypass"};
    const char* displays[] = {"---", " 0", "51", "Off"};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(text(effGetParamName, i), names[i]);
        EXPECT_EQ(text(effGetParamDisplay, i), displays[i]);
    }
    // The value read back must match the float written exactly, and the display text follows it.
    effect->setParameter(effect.effect, 0, 0.1f);
    EXPECT_EQ(effect->getParameter(effect.effect, 0), 0.1f);
    EXPECT_EQ(text(effGetParamDisplay, 0), "233");

    VstPinProperties pin{};
    EXPECT_EQ(dispatch(effGetOutputProperties, 1, 0, &pin), 1);
    EXPECT_STREQ(pin.label, "Vstx 2");
    // These are modifiable char arrays, because effCanDo takes the query through a non-const
    // void*.
    char sendEvents[] = "sendVstEvents", other[] = "offline";
    EXPECT_EQ(dispatch(effCanDo, 0, 0, sendEvents), 1);
    // An answer of -1 is the VST 2 reply for "cannot do".
    EXPECT_EQ(dispatch(effCanDo, 0, 0, other), -1);
}

TEST_F(Vst2Host, ProcessesAudioThroughTheRecord)
{
    ASSERT_TRUE(effect.create(bundle, HostLog::callback));
    dispatch(effSetSampleRate, 0, 0, nullptr, 48000.f);
    dispatch(effSetBlockSize, 0, 512);
    // A value of 1 switches the effect on, after the sample rate and block size are set.
    dispatch(effMainsChanged, 0, 1);

    std::vector<float> left(512), right(512), outL(512), outR(512);
    for (int i = 0; i < 512; ++i)
        left[i] = right[i] = (i % 50 < 25) ? 0.5f : -0.5f;
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outL.data(), outR.data()};
    effect->processReplacing(effect.effect, in, out, 512);
    EXPECT_EQ(outL, left) << "a new effect is dry";

    effect->setParameter(effect.effect, 0, 0.f); // glide into the low-pass zone
    // Allocations are counted only between start and stop, so only these 20 blocks must allocate
    // nothing.
    RealtimeCheck::start();
    for (int block = 0; block < 20; ++block)
        effect->processReplacing(effect.effect, in, out, 512);
    const RealtimeCheck::Counts counts = RealtimeCheck::stop();
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_NE(outL, left) << "the square wave is filtered";
    // Both channels get the same input, so their outputs must match sample for sample.
    EXPECT_EQ(outL, outR);
}

} // namespace
