// Loads the built bundle as a VST 3 host does and carries the component state
// from one instance to a new one: every parameter comes back, the edit
// controller agrees, and the restored instance sounds exactly like the original.

#include "BundleLoader.h"
#include "StateBytes.h"
#include "StateStream.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace TestHost;

namespace {

// Each play() call renders kBlocks blocks of kFrames frames and keeps each block's left samples
// followed by its right ones. That gives 40 × 256 × 2 = 20480 floats to compare between instances.
constexpr int32 kFrames = 256;
constexpr int kBlocks = 40;
constexpr double kRate = 48000.0;

// One plug-in instance, set up and processing as a host would have it.
class Instance
{
public:
    // If createComponent gives null, the constructor stops early and leaves all three pointers
    // null. The destructor checks component for that same case. Otherwise setupProcessing comes
    // before setActive and setProcessing, in the order a host uses.
    Instance(BundleLoader& bundle, HostApplication& host)
    {
        component = bundle.createComponent(&host);
        EXPECT_NE(component, nullptr);
        if (!component)
            return;
        // Both interfaces are taken from the component object, and the destructor releases each of
        // them separately from the component.
        processor = query<IAudioProcessor>(component);
        controller = query<IEditController>(component);
        ProcessSetup setup{kRealtime, kSample32, kFrames, kRate};
        EXPECT_EQ(processor->setupProcessing(setup), kResultOk);
        component->setActive(true);
        processor->setProcessing(true);
    }

    // Teardown runs in reverse order of setup: processing stops, the component is deactivated,
    // both queried interfaces are released, then terminate and the component's own release.
    ~Instance()
    {
        if (!component)
            return;
        processor->setProcessing(false);
        component->setActive(false);
        controller->release();
        processor->release();
        component->terminate();
        component->release();
    }

    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Runs kBlocks blocks of a fixed signal; `changes` go with the first block.
    std::vector<float> play(ParamChanges* changes = nullptr)
    {
        std::vector<float> out;
        StereoBuffers buffers(kFrames);
        // The fixed seed makes every play() call on any instance get identical input, so outputs
        // of two instances can be compared bit for bit.
        uint32_t noise = 12345;
        for (int block = 0; block < kBlocks; ++block)
        {
            for (int32 i = 0; i < kFrames; ++i)
            {
                // This linear congruential step wraps modulo 2^32 through unsigned overflow.
                noise = noise * 1664525u + 1013904223u;
                // t counts from the start of block 0, so the sines run on across block boundaries;
                // block 1, frame 0 gives t = 256 / 48000.
                const float t = float(block * kFrames + i) / float(kRate);
                // noise >> 9 keeps the top 23 bits, and dividing by 2^23 gives [0, 1), so the
                // added noise spans [-0.5, 0.5) around the 220 Hz sine.
                buffers.inL[size_t(i)] = 0.5f * std::sin(2.f * 3.1415925f * 220.f * t) +
                                         float(noise >> 9) / float(1u << 23) - 0.5f;
                buffers.inR[size_t(i)] = 0.7f * std::sin(2.f * 3.1415925f * 3300.f * t);
            }
            ProcessData data{};
            buffers.attach(data, kFrames);
            // Only block 0 carries the changes; later blocks send none, so the values set at
            // offset 0 hold for the rest of the run.
            data.inputParameterChanges = block == 0 ? changes : nullptr;
            EXPECT_EQ(processor->process(data), kResultOk);
            out.insert(out.end(), buffers.outL.begin(), buffers.outL.end());
            out.insert(out.end(), buffers.outR.begin(), buffers.outR.end());
        }
        return out;
    }

    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
};

class StateRoundTrip : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bundle.open());
        ASSERT_TRUE(bundle.enterModule());
    }

    BundleLoader bundle;
    HostApplication host{u16("State Host")};
};

} // namespace

TEST_F(StateRoundTrip, NewInstanceRestoresEveryParameterAndSoundsTheSame)
{
    struct Case
    {
        const char* name;
        double values[4];
    };
    // Each value is an exact binary fraction, such as 0.3125 = 5/16 or 0.90625 = 29/32, which lets
    // the checks below use exact equality. The fourth value is 1.0 only in the bypassed case.
    const Case cases[] = {
        // Values a float holds exactly, so that the host's doubles survive the state.
        {"low-pass zone", {0.3125, 0.6875, 0.8125, 0.0}},
        {"high-pass zone", {0.8125, 0.15625, 0.34375, 0.0}},
        {"bypassed", {0.1875, 0.90625, 0.09375, 1.0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Instance original(bundle, host);
        ASSERT_NE(original.component, nullptr);
        ParamChanges changes;
        // Parameters 0 to 3 each get one point at sample offset 0.
        for (ParamID id = 0; id < 4; ++id)
            changes.add(id, {{0, c.values[id]}});
        const std::vector<float> originalAudio = original.play(&changes);

        StateStream state;
        ASSERT_EQ(original.component->getState(&state), kResultOk);
        // Sixteen bytes is the size of the four-float states the malformed-state test feeds in.
        ASSERT_EQ(state.bytes.size(), 16u);

        Instance restored(bundle, host);
        // getState left the position after the written bytes, so it is rewound before setState
        // reads them back.
        state.position = 0;
        ASSERT_EQ(restored.component->setState(&state), kResultOk);
        for (ParamID id = 0; id < 4; ++id)
        {
            SCOPED_TRACE(id);
            EXPECT_EQ(restored.controller->getParamNormalized(id), c.values[id]);
            EXPECT_EQ(restored.controller->getParamNormalized(id),
                      original.controller->getParamNormalized(id));
        }
        // Saving the restored instance must give back the very same bytes.
        StateStream again;
        ASSERT_EQ(restored.component->getState(&again), kResultOk);
        EXPECT_EQ(again.bytes, state.bytes);

        const std::vector<float> restoredAudio = restored.play();
        ASSERT_EQ(restoredAudio.size(), originalAudio.size());
        // memcmp compares bit patterns, so 0.0 against -0.0, or NaNs with different bits, count as
        // differences, unlike with ==.
        size_t differing = 0;
        for (size_t i = 0; i < originalAudio.size(); ++i)
            differing += std::memcmp(&originalAudio[i], &restoredAudio[i], sizeof(float)) != 0;
        EXPECT_EQ(differing, 0u);

        // The state makes the difference: a fresh instance sounds otherwise
        // (bypassed, both pass the signal through).
        if (c.values[3] == 0.0)
        {
            Instance fresh(bundle, host);
            EXPECT_NE(fresh.play(), originalAudio);
        }
    }
}

TEST_F(StateRoundTrip, MalformedStatesLeaveTheAudioFinite)
{
    using namespace StateBytes;
    const float nan = std::nanf("");
    // These are NaNs, infinities, huge values, values outside 0 to 1, and a program header
    // followed by non-finite floats. setState must accept each one with kResultOk.
    const Bytes states[] = {
        floats({nan, nan, nan, nan}),
        floats({INFINITY, -INFINITY, 1e30f, -1e30f}),
        floats({-5.f, 7.f, 3.f, -1.f}),
        concat({programHeader(16), floats({nan, INFINITY, nan, nan})}),
    };
    for (const Bytes& bytes : states)
    {
        Instance instance(bundle, host);
        StateStream state(bytes);
        EXPECT_EQ(instance.component->setState(&state), kResultOk);
        // The ASSERT stops at the first sample that is not finite.
        for (float sample : instance.play())
            ASSERT_TRUE(std::isfinite(sample));
    }
}

TEST_F(StateRoundTrip, UnitsSeenByAHost)
{
    Instance instance(bundle, host);
    IUnitInfo* units = nullptr;
    // The unit interface is queried from the component and released at the end of the test.
    ASSERT_EQ(instance.component->queryInterface(IUnitInfo::iid, reinterpret_cast<void**>(&units)),
              kResultOk);
    EXPECT_EQ(units->getUnitCount(), 1);
    UnitInfo unit{};
    EXPECT_EQ(units->getUnitInfo(0, unit), kResultOk);
    EXPECT_EQ(narrow(unit.name), "Unit");
    // A programListId of 0 ties the single unit to the program list that is read next.
    EXPECT_EQ(unit.programListId, 0);
    ProgramListInfo list{};
    EXPECT_EQ(units->getProgramListInfo(0, list), kResultOk);
    EXPECT_EQ(narrow(list.name), "Presets");
    EXPECT_EQ(list.programCount, 1);
    String128 name{};
    EXPECT_EQ(units->getProgramName(list.id, 0, name), kResultOk);
    EXPECT_EQ(narrow(name), "Init");

    // The program parameter lies in the root unit, whose list this is.
    ParameterInfo info{};
    // Parameter id 4 lies past the four parameters used in the round trip.
    ASSERT_EQ(instance.controller->getParameterInfo(4, info), kResultOk);
    EXPECT_EQ(info.unitId, unit.id);
    units->release();
}
