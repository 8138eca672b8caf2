// The adapter's unit information: the root unit, the "MIDI" unit of effects
// that ask for MIDI-controller parameters, the one program list and the
// program names that the effect gives.

#include "StateAdapter.h"
#include "StateStream.h"

#include "pluginterfaces/vst/ivstunits.h"

#include <gtest/gtest.h>

#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;
using StateAdapter::Adapter;

namespace {

// Marker value that spoil fills buffers with, so a test can tell which units a call wrote and
// which it left alone.
constexpr TChar kUntouched = 0x7777;

// Stops at the first zero or after 128 units, and keeps only the low byte of each unit, so only
// ASCII names compare faithfully.
std::string narrow(const String128 text)
{
    std::string out;
    for (int i = 0; i < 128 && text[i] != 0; ++i)
        out += char(text[i]);
    return out;
}

// Leaves no zero in the buffer, so any terminator found later must have come from the call under
// test.
void spoil(String128 text)
{
    for (int i = 0; i < 128; ++i)
        text[i] = kUntouched;
}

struct UnitExpect
{
    UnitID id;
    UnitID parent;
    const char* name;
};

// Every field starts at 99 and the name is spoiled, so a field the adapter fails to fill makes the
// check fail instead of passing by chance.
void expectUnit(WrapProbe& wrap, int32 index, const UnitExpect& expected)
{
    SCOPED_TRACE("unit index " + std::to_string(index));
    UnitInfo info;
    info.id = 99;
    info.parentUnitId = 99;
    info.programListId = 99;
    spoil(info.name);
    EXPECT_EQ(wrap.getUnitInfo(index, info), kResultOk);
    EXPECT_EQ(info.id, expected.id);
    EXPECT_EQ(info.parentUnitId, expected.parent);
    EXPECT_EQ(narrow(info.name), expected.name);
    EXPECT_EQ(info.programListId, 0); // both units name list 0
    // The name's terminating zero and the last unit are written; the rest is left.
    const size_t length = std::string(expected.name).size();
    // Worked case: for "MIDI" the length is 4, so units 0 to 3 hold the letters, unit 4 the zero,
    // and unit 5 must still hold the marker.
    EXPECT_EQ(info.name[length + 1], kUntouched);
    EXPECT_EQ(info.name[127], 0);
}

// Each answer is a raw VstIntPtr; the cases below count any nonzero answer, including -1, as a
// request.
StateEffectOptions midiOptions(VstIntPtr pitchBend, VstIntPtr aftertouch, VstIntPtr controllers)
{
    StateEffectOptions options;
    options.pitchBend = pitchBend;
    options.aftertouch = aftertouch;
    options.controllers = controllers;
    return options;
}

} // namespace

TEST(Units, ThisEffectHasOneRootUnit)
{
    Adapter adapter;
    EXPECT_EQ(adapter->getUnitCount(), 1);
    // Index 0 and the out-of-range indices 1, 2, -1 and 1000 all return kResultOk with the root
    // unit's data.
    for (int32 index : {0, 1, 2, -1, 1000})
        expectUnit(*adapter, index, {kRootUnitId, kNoParentUnitId, "Unit"});
}

TEST(Units, EffectsThatAskForMidiParametersHaveAMidiUnit)
{
    struct Case
    {
        const char* name;
        StateEffectOptions options;
        int32 count;
    };
    // One nonzero answer among the three is enough for a second unit; with all three at zero there
    // is only the root unit.
    const Case cases[] = {
        {"controllers", midiOptions(0, 0, 1), 2},
        {"pitch bend", midiOptions(1, 0, 0), 2},
        {"aftertouch, a negative answer", midiOptions(0, -1, 0), 2},
        {"all three", midiOptions(1, 1, 1), 2},
        {"none", midiOptions(0, 0, 0), 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The test effect takes no MIDI input: the unit is there all the same.
        Adapter adapter(c.options);
        EXPECT_EQ(adapter->hasMidiInput, 0);
        EXPECT_EQ(adapter->getUnitCount(), c.count);
        expectUnit(*adapter, 0, {kRootUnitId, kNoParentUnitId, "Unit"});
        // With one unit, index 1 is out of range and falls back to the root, like indices 2 and
        // -1.
        if (c.count == 2)
            expectUnit(*adapter, 1, {1, kRootUnitId, "MIDI"});
        else
            expectUnit(*adapter, 1, {kRootUnitId, kNoParentUnitId, "Unit"});
        expectUnit(*adapter, 2, {kRootUnitId, kNoParentUnitId, "Unit"});
        expectUnit(*adapter, -1, {kRootUnitId, kNoParentUnitId, "Unit"});
    }
}

TEST(Units, OneProgramListWhateverTheIndex)
{
    Adapter adapter;
    EXPECT_EQ(adapter->getProgramListCount(), 1);
    for (int32 index : {0, 5, -1})
    {
        SCOPED_TRACE(index);
        ProgramListInfo info;
        info.id = 99;
        info.programCount = 99;
        spoil(info.name);
        EXPECT_EQ(adapter->getProgramListInfo(index, info), kResultOk);
        EXPECT_EQ(info.id, 0);
        EXPECT_EQ(narrow(info.name), "Presets");
        // "Presets" has 7 characters, so unit 7 holds the zero and unit 8 must still hold the
        // marker.
        EXPECT_EQ(info.name[8], kUntouched);
        EXPECT_EQ(info.name[127], 0);
        EXPECT_EQ(info.programCount, 1);
    }
}

// The count is read from the effect on each call, so setProgramCount shows up at once, while the
// adapter's numPrograms keeps the value from construction.
TEST(Units, ProgramCountIsTheEffectsAtEachCall)
{
    StateEffectOptions options;
    options.numPrograms = 3;
    Adapter adapter(options);
    ProgramListInfo info{};
    adapter->getProgramListInfo(0, info);
    EXPECT_EQ(info.programCount, 3);

    adapter.testEffect->setProgramCount(7);
    adapter->getProgramListInfo(0, info);
    EXPECT_EQ(info.programCount, 7);
    EXPECT_EQ(adapter->numPrograms, 3); // the adapter's own copy stays
}

TEST(Units, ProgramNamesOfThisEffect)
{
    Adapter adapter;
    struct Case
    {
        ProgramListID list;
        int32 program;
        const char* name;
    };
    // The list ID is not checked, since list 7 still answers. Program -1 gives program 0's name,
    // and programs that do not exist give an empty name, still with kResultOk.
    const Case cases[] = {
        {0, 0, "Init"}, {0, 1, ""}, {7, 0, "Init"}, {0, -1, "Init"}, {0, 1000, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.list) + ", " + std::to_string(c.program));
        String128 name;
        spoil(name);
        EXPECT_EQ(adapter->getProgramName(c.list, c.program, name), kResultOk);
        EXPECT_EQ(narrow(name), c.name);
        EXPECT_EQ(name[127], 0);
    }
}

// Letters cycle A to Z over 200 characters. Only the first 127 are kept, which leaves unit 127 for
// the zero.
TEST(Units, LongProgramNamesAreCutTo127Characters)
{
    std::string longName;
    for (int i = 0; i < 200; ++i)
        longName += char('A' + i % 26);
    StateEffectOptions options;
    options.numPrograms = 3;
    options.programNames = {"First", longName, std::string(127, 'x')};
    Adapter adapter(options);

    String128 name;
    spoil(name);
    EXPECT_EQ(adapter->getProgramName(0, 1, name), kResultOk);
    EXPECT_EQ(narrow(name), longName.substr(0, 127));
    EXPECT_EQ(name[127], 0);

    spoil(name);
    adapter->getProgramName(0, 2, name);
    // A name of exactly 127 characters fits whole.
    EXPECT_EQ(narrow(name), std::string(127, 'x'));

    spoil(name);
    adapter->getProgramName(0, 0, name);
    EXPECT_EQ(narrow(name), "First");
    // "First" is 5 long, so unit 5 is the zero and unit 6 stays untouched.
    EXPECT_EQ(name[6], kUntouched);
}

// Each byte of the name becomes one unit of the same value; no multibyte decoding takes place.
TEST(Units, ProgramNameBytesAboveAsciiBecomeOneUnitEach)
{
    StateEffectOptions options;
    options.programNames = {"\xC9t\xE9"};
    Adapter adapter(options);
    String128 name;
    adapter->getProgramName(0, 0, name);
    EXPECT_EQ(name[0], 0xC9);
    EXPECT_EQ(name[1], TChar('t'));
    EXPECT_EQ(name[2], 0xE9);
    EXPECT_EQ(name[3], 0);
}

TEST(Units, SelectionIsAlwaysTheRoot)
{
    Adapter adapter(midiOptions(0, 0, 1));
    EXPECT_EQ(adapter->getSelectedUnit(), 0);
    EXPECT_EQ(adapter->selectUnit(0), kResultOk);
    EXPECT_EQ(adapter->getSelectedUnit(), 0);
    // Only unit 0 can be selected. selectUnit refuses even an existing unit, and a refused call
    // leaves the selection at 0.
    EXPECT_EQ(adapter->selectUnit(1), kResultFalse); // the MIDI unit too
    EXPECT_EQ(adapter->selectUnit(-1), kResultFalse);
    EXPECT_EQ(adapter->getSelectedUnit(), 0);
}

// Each unsupported query returns kResultFalse and leaves its output buffer or ID exactly as it
// was.
TEST(Units, EverythingElseIsNotSupported)
{
    Adapter adapter;
    String128 text;
    spoil(text);
    EXPECT_EQ(adapter->getProgramInfo(0, 0, "Name", text), kResultFalse);
    EXPECT_EQ(text[0], kUntouched);
    EXPECT_EQ(adapter->hasProgramPitchNames(0, 0), kResultFalse);
    EXPECT_EQ(adapter->getProgramPitchName(0, 0, 60, text), kResultFalse);
    EXPECT_EQ(text[0], kUntouched);

    UnitID unit = 42;
    EXPECT_EQ(adapter->getUnitByBus(kAudio, kInput, 0, 0, unit), kResultFalse);
    EXPECT_EQ(unit, 42);

    // Program data is accepted without being read, and changes nothing.
    adapter->effect->setParameter(0, 0.3f);
    StateStream data(std::vector<uint8_t>(16, 0));
    // A null stream is accepted as well. readCalls staying 0, with the parameter and program
    // unchanged, shows that the data is never read.
    EXPECT_EQ(adapter->setUnitProgramData(0, 0, &data), kResultOk);
    EXPECT_EQ(adapter->setUnitProgramData(0, 0, nullptr), kResultOk);
    EXPECT_EQ(data.readCalls, 0);
    EXPECT_EQ(adapter->effect->getParameter(0), 0.3f);
    EXPECT_EQ(adapter->effect->getProgram(), 0);
}

TEST(Units, ReachedThroughTheUnitInfoFace)
{
    Adapter adapter(midiOptions(1, 0, 0));
    IUnitInfo* units = nullptr;
    // A successful query adds a reference to the adapter, which the release at the end gives back.
    ASSERT_EQ(adapter->queryInterface(IUnitInfo::iid, reinterpret_cast<void**>(&units)),
              kResultOk);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->getUnitCount(), 2);
    UnitInfo info{};
    EXPECT_EQ(units->getUnitInfo(1, info), kResultOk);
    EXPECT_EQ(narrow(info.name), "MIDI");
    units->release();
}
