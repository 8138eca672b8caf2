// The host callback the effect calls: each opcode's action and answer.
#include "HostObjects.h"
#include "TestEffect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace TestHost;

namespace {

// Each test gets a fresh adapter over a TestEffect. The effect's pointer is kept to drive its host
// callback, and a ComponentHandler records every call passed on to it.
class Callback : public testing::Test
{
protected:
    void SetUp() override
    {
        wrap = makeTestWrap(TestEffectConfig{}, &effect);
        wrap->setComponentHandler(&handler);
    }
    // terminate runs while wrap and handler are both still alive; members are destroyed only after
    // TearDown.
    void TearDown() override { wrap->terminate(); }

    WrapPtr wrap;
    TestEffect* effect = nullptr;
    ComponentHandler handler;
};

TEST_F(Callback, Opcodes)
{
    using Call = ComponentHandler::Call;
    struct Case
    {
        const char* what;
        VstInt32 opcode, index;
        VstIntPtr value;
        const char* text;
        float opt;
        VstIntPtr answer;
        // What the handler must record for this opcode alone, in order; empty means nothing is
        // passed on.
        std::vector<Call> calls;
    };
    // canDo compares exactly: only "sizeWindow" answers 1, while another case or a null string
    // answers 0. A begin edit on index 7 is passed on as given. The program-changed tag becomes a
    // begin, a value and an end on kProgramParamId.
    const Case cases[] = {
        {"automate", audioMasterAutomate, 1, 0, nullptr, 0.25f, 0, {{'p', 1, 0.25}}},
        {"begin edit", audioMasterBeginEdit, 1, 0, nullptr, 0.f, 0, {{'b', 1, 0.0}}},
        {"end edit", audioMasterEndEdit, 1, 0, nullptr, 0.f, 0, {{'e', 1, 0.0}}},
        {"begin edit of no parameter", audioMasterBeginEdit, 7, 0, nullptr, 0.f, 0,
         {{'b', 7, 0.0}}},
        {"io changed", audioMasterIOChanged, 0, 0, nullptr, 0.f, 0, {{'r', 0, 8.0}}},
        {"version", audioMasterVersion, 0, 0, nullptr, 0.f, 0, {}},
        {"idle", audioMasterIdle, 0, 0, nullptr, 0.f, 0, {}},
        {"sample rate", audioMasterGetSampleRate, 0, 0, nullptr, 0.f, 0, {}},
        {"vendor string", audioMasterGetVendorString, 0, 0, nullptr, 0.f, 0, {}},
        {"update display", audioMasterUpdateDisplay, 0, 0, nullptr, 0.f, 0, {}},
        {"size window without view", audioMasterSizeWindow, 400, 300, nullptr, 0.f, 0, {}},
        {"can do sizeWindow", audioMasterCanDo, 0, 0, "sizeWindow", 0.f, 1, {}},
        {"can do other case", audioMasterCanDo, 0, 0, "SizeWindow", 0.f, 0, {}},
        {"can do MIDI", audioMasterCanDo, 0, 0, "sendVstMidiEvent", 0.f, 0, {}},
        {"can do events", audioMasterCanDo, 0, 0, "receiveVstEvents", 0.f, 0, {}},
        {"can do null", audioMasterCanDo, 0, 0, nullptr, 0.f, 0, {}},
        {"unknown vendor tag", audioMasterVendorSpecific, 0x1234, 0, nullptr, 0.f, 0, {}},
        {"program changed", audioMasterVendorSpecific, kTagProgramChanged, 0, nullptr, 0.f, 0,
         {{'b', kProgramParamId, 0.0}, {'p', kProgramParamId, 0.0}, {'e', kProgramParamId, 0.0}}},
        {"unknown opcode", 999, 0, 0, nullptr, 0.f, 0, {}},
        {"process events without list", audioMasterProcessEvents, 0, 0, nullptr, 0.f, 0, {}},
        {"product string without buffer", audioMasterGetProductString, 0, 0, nullptr, 0.f, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Cleared for each case so the comparison sees only this case's calls.
        handler.calls.clear();
        // The const_cast fits the callback's char* parameter.
        EXPECT_EQ(effect->host(c.opcode, c.index, c.value, const_cast<char*>(c.text), c.opt),
                  c.answer);
        EXPECT_EQ(handler.calls, c.calls);
    }
    // Of all the cases, only automate changes a value: besides passing it on, it stored 0.25 for
    // parameter 1.
    EXPECT_EQ(wrap->paramValues[1].load(), 0.25) << "automation is kept";
}

TEST_F(Callback, WithoutHandlerNothingIsPassedOn)
{
    // With no handler, automate still updates the adapter's own value. restartComponent then
    // reports kResultFalse instead of reaching a handler.
    wrap->setComponentHandler(nullptr);
    EXPECT_EQ(effect->host(audioMasterAutomate, 0, 0, nullptr, 0.5f), 0);
    EXPECT_EQ(wrap->paramValues[0].load(), 0.5);
    EXPECT_EQ(effect->host(audioMasterBeginEdit, 0), 0);
    EXPECT_EQ(effect->host(audioMasterIOChanged), 0);
    EXPECT_EQ(wrap->restartComponent(8), kResultFalse);
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(Callback, TimeAndProcessLevel)
{
    // The answer is the address of the adapter's own VstTimeInfo, whatever request flags are
    // passed in value.
    EXPECT_EQ(effect->host(audioMasterGetTime, 0, 0xFFFF),
              reinterpret_cast<VstIntPtr>(wrap->timeInfo));
    // The process level follows isOffline: realtime by default, offline once it is set.
    EXPECT_EQ(effect->host(audioMasterGetCurrentProcessLevel), kVstProcessLevelRealtime);
    wrap->isOffline.store(true);
    EXPECT_EQ(effect->host(audioMasterGetCurrentProcessLevel), kVstProcessLevelOffline);
}

TEST_F(Callback, ProductString)
{
    struct Case
    {
        std::string hostName;
        std::string expected;
    };
    const Case cases[] = {
        {"", "keep"},
        {"Host", "Host"},
        {std::string(100, 'h'), std::string(63, 'h')},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hostName.size());
        // hostName is zeroed first because memcpy copies no terminator. The zeroes also wipe a
        // longer name left by the case before.
        std::memset(wrap->hostName, 0, sizeof(wrap->hostName));
        std::memcpy(wrap->hostName, c.hostName.data(), c.hostName.size());
        char buffer[80];
        // Every byte starts as 'x' with "keep" at the front. An empty host name leaves the buffer
        // untouched. A name fills exactly the first 64 bytes: at most 63 characters, then zero
        // padding, as the 100-character case shows.
        std::memset(buffer, 'x', sizeof(buffer));
        std::strcpy(buffer, "keep");
        EXPECT_EQ(effect->host(audioMasterGetProductString, 0, 0, buffer), 0);
        EXPECT_EQ(std::string(buffer), c.expected);
        if (!c.hostName.empty())
        {
            for (size_t i = c.expected.size(); i < 64; ++i)
                ASSERT_EQ(buffer[i], 0) << "at " << i;
            EXPECT_EQ(buffer[64], 'x') << "wrote past 64 bytes";
        }
    }
}

TEST_F(Callback, MidiEventsAreQueuedInOrder)
{
    // Two note events that differ only in their second data byte, so their order in the queue can
    // be told apart.
    VstMidiEvent first{};
    first.type = kVstMidiType;
    first.byteSize = 32;
    first.midiData[0] = static_cast<char>(0x90);
    first.midiData[1] = 60;
    VstMidiSysexEvent sysex{};
    sysex.type = kVstSysExType;
    VstMidiEvent second = first;
    second.midiData[1] = 61;
    // A system-exclusive event and a null entry lie between the two. Only the MIDI events are
    // queued, and neither of the others counts as dropped.
    VstEvent* list[4] = {reinterpret_cast<VstEvent*>(&first), reinterpret_cast<VstEvent*>(&sysex),
                         nullptr, reinterpret_cast<VstEvent*>(&second)};
    // The buffer gives the VstEvents header room for all four pointers copied behind it.
    std::vector<char> storage(sizeof(VstEvents) + sizeof(list));
    auto* events = reinterpret_cast<VstEvents*>(storage.data());
    events->numEvents = 4;
    std::memcpy(events->events, list, sizeof(list));

    EXPECT_EQ(effect->host(audioMasterProcessEvents, 0, 0, events), 0);
    // A count of zero or below adds nothing to the queue.
    events->numEvents = 0;
    EXPECT_EQ(effect->host(audioMasterProcessEvents, 0, 0, events), 0);
    events->numEvents = -3;
    EXPECT_EQ(effect->host(audioMasterProcessEvents, 0, 0, events), 0);

    VstMidiEvent record{};
    ASSERT_TRUE(wrap->midiOutQueue.tryPop(record));
    // Only the first 32 bytes, the byteSize given, are compared.
    EXPECT_EQ(std::memcmp(&record, &first, 32), 0);
    ASSERT_TRUE(wrap->midiOutQueue.tryPop(record));
    EXPECT_EQ(std::memcmp(&record, &second, 32), 0);
    EXPECT_FALSE(wrap->midiOutQueue.tryPop(record));
    EXPECT_EQ(wrap->midiOutQueue.droppedCount(), 0u) << "the system-exclusive event is not a drop";
}

// A host that never passes an output list: the ring fills, and what finds it
// full is dropped and counted while the first events wait in order.
TEST_F(Callback, MidiEventsBeyondTheRingAreDroppedAndCounted)
{
    // Five more events than the ring holds. Each event's deltaFrames is set to its index, so the
    // order of the kept events can be checked.
    constexpr size_t kSent = WrapProbe::kMidiOutCapacity + 5;
    std::vector<VstMidiEvent> midi(kSent);
    std::vector<VstEvent*> list(kSent);
    for (size_t i = 0; i < kSent; ++i)
    {
        midi[i].type = kVstMidiType;
        midi[i].byteSize = 32;
        midi[i].deltaFrames = static_cast<VstInt32>(i);
        list[i] = reinterpret_cast<VstEvent*>(&midi[i]);
    }
    std::vector<char> storage(sizeof(VstEvents) + kSent * sizeof(VstEvent*));
    auto* events = reinterpret_cast<VstEvents*>(storage.data());
    events->numEvents = static_cast<VstInt32>(kSent);
    std::memcpy(events->events, list.data(), kSent * sizeof(VstEvent*));

    EXPECT_EQ(effect->host(audioMasterProcessEvents, 0, 0, events), 0);
    // The first kMidiOutCapacity events fit; the last five find the ring full.
    EXPECT_EQ(wrap->midiOutQueue.droppedCount(), 5u);
    VstMidiEvent record{};
    for (size_t i = 0; i < WrapProbe::kMidiOutCapacity; ++i)
    {
        ASSERT_TRUE(wrap->midiOutQueue.tryPop(record));
        ASSERT_EQ(record.deltaFrames, static_cast<VstInt32>(i));
    }
    EXPECT_FALSE(wrap->midiOutQueue.tryPop(record));
}

TEST_F(Callback, PresetLoadedRereadsValues)
{
    // The preset-loaded tag makes the adapter read every value from the effect again and send one
    // 'r' call with 20.0 to the handler.
    effect->values = {0.125f, 0.875f};
    EXPECT_EQ(effect->host(audioMasterVendorSpecific, kTagPresetLoaded), 0);
    EXPECT_EQ(wrap->paramValues[0].load(), 0.125);
    EXPECT_EQ(wrap->paramValues[1].load(), 0.875);
    EXPECT_EQ(handler.calls, (std::vector<ComponentHandler::Call>{{'r', 0, 20.0}}));
}

TEST(CallbackBeforeAdapter, AnswersZero)
{
    // A value-initialized AEffect has no adapter in user, so every opcode answers 0, even canDo
    // sizeWindow, which answers 1 through an adapter. A null effect answers 0 as well.
    AEffect record{};
    EXPECT_EQ(vst2Callback(&record, audioMasterGetTime, 0, 0, nullptr, 0.f), 0);
    EXPECT_EQ(vst2Callback(&record, audioMasterCanDo, 0, 0, const_cast<char*>("sizeWindow"), 0.f),
              0);
    EXPECT_EQ(vst2Callback(nullptr, audioMasterCanDo, 0, 0, const_cast<char*>("sizeWindow"), 0.f),
              0);
}

} // namespace
