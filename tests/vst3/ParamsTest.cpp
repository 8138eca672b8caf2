// Parameters: the list and its information, value texts both ways, plain and
// normalised values, current values, edits, program reports, MIDI mapping.
#include "HostObjects.h"
#include "TestEffect.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace TestHost;

namespace {

// Short aliases for the adapter's program and MIDI-controller parameter ids, so each case table
// stays one row per line. Channel and controller variants are formed by adding an offset to these
// bases.
constexpr ParamID kProg = kProgramParamId;
constexpr ParamID kPitc = kPitchBendParamId;
constexpr ParamID kAftt = kAftertouchParamId;
constexpr ParamID kCtrl = kControllerParamId;

// Builds an effect with three parameters that accepts MIDI and asks for pitch bend, aftertouch and
// controller parameters. With channelParams it also asks for them per channel, which multiplies
// those counts by 16.
TestEffectConfig midiConfig(bool channelParams)
{
    TestEffectConfig config;
    config.numParams = 3;
    config.canDo = {{"receiveVstMidiEvent", 1}};
    config.capabilities = {{kFeaturePitchBend, 1}, {kFeatureAftertouch, 1},
                           {kFeatureControllers, 1}};
    if (channelParams)
        config.capabilities[kFeatureChannelParams] = 1;
    return config;
}

// Reads the adapter's text for a value. The buffer is first filled with 0x55 bytes, so a call that
// writes nothing, or leaves the text without its terminator, shows up as wrong characters instead
// of passing by chance. Every case expects kResultOk, even for ids the adapter has no text for.
std::string text(WrapProbe& wrap, ParamID id, double value)
{
    String128 out;
    std::memset(out, 0x55, sizeof(out));
    EXPECT_EQ(wrap.getParamStringByValue(id, value, out), kResultOk);
    return narrow(out);
}

TEST(Params, TheSystemEffectsList)
{
    WrapPtr wrap(new WrapProbe());
    wrap->initialize(nullptr);
    // The system's effect has four parameters of its own; the fifth is the program parameter the
    // adapter adds after them.
    ASSERT_EQ(wrap->getParameterCount(), 5);

    struct Row
    {
        ParamID id;
        std::string title;
        std::string units;
        int32 stepCount;
        int32 flags;
    };
    // Only the Bypass row gains 0x10000 on top of the 0x1 every effect parameter has, and the
    // program row is the only one with a step count.
    const Row rows[] = {
        {0, "knob", "Hz", 0, 0x1},   {1, "drive", "%", 0, 0x1},          {2, "reso", "%", 0, 0x1},
        {3, "Bypass", "", 0, 0x10001}, {kProg, "Program", "", 1, 0x8011},
    };
    for (int32 i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        ParameterInfo info;
        // The 0x55 fill lets the loop catch a field the adapter forgot to write, and lets the
        // bad-index loop below prove the record is left alone.
        std::memset(&info, 0x55, sizeof(info));
        ASSERT_EQ(wrap->getParameterInfo(i, info), kResultOk);
        EXPECT_EQ(info.id, rows[i].id);
        EXPECT_EQ(narrow(info.title), rows[i].title);
        EXPECT_EQ(narrow(info.shortTitle), rows[i].title);
        EXPECT_EQ(narrow(info.units), rows[i].units);
        EXPECT_EQ(info.stepCount, rows[i].stepCount);
        EXPECT_EQ(info.flags, rows[i].flags);
        EXPECT_EQ(info.unitId, 0);
        // The four effect parameters take their defaults from the effect's current value at the
        // same index; the program parameter's default is 0.
        const double expected =
            i < 4 ? static_cast<double>(wrap->effect->getParameter(i)) : 0.0;
        EXPECT_EQ(info.defaultNormalizedValue, expected);
    }

    // Index 5 is one past the end, -1 is below the start and 1000 is far beyond; each must be
    // refused without writing into the record.
    for (int32 bad : {5, -1, 1000})
    {
        ParameterInfo info;
        std::memset(&info, 0x55, sizeof(info));
        EXPECT_EQ(wrap->getParameterInfo(bad, info), kResultFalse);
        EXPECT_EQ(info.id, 0x55555555u) << "record touched for index " << bad;
    }
}

TEST(Params, NamesAndTheBypassFlag)
{
    struct Case
    {
        std::string name;
        std::string title;
        int32 flags;
    };
    // Leading spaces are trimmed before the name is compared, but trailing ones are kept, and the
    // match is case-sensitive, so only the first two names gain the bypass bit. A name that is
    // blank after trimming is shown as "-".
    const Case cases[] = {
        {"Bypass", "Bypass", 0x10001}, {"  Bypass", "Bypass", 0x10001},
        {"bypass", "bypass", 0x1},     {"Bypass ", "Bypass ", 0x1},
        {"   ", "-", 0x1},             {"", "-", 0x1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("'" + c.name + "'");
        TestEffectConfig config;
        config.numParams = 1;
        // The effect's name callback copies the case's text, so each case gets a fresh wrapper
        // whose only parameter carries that name.
        config.name = [&](VstInt32, char* out) { std::strcpy(out, c.name.c_str()); };
        WrapPtr wrap = makeTestWrap(config);
        ParameterInfo info{};
        ASSERT_EQ(wrap->getParameterInfo(0, info), kResultOk);
        EXPECT_EQ(narrow(info.title), c.title);
        EXPECT_EQ(info.flags, c.flags);
    }
}

TEST(Params, MidiControllerParameters)
{
    struct Case
    {
        bool channelParams;
        int32 index;
        ParamID id;
        std::string title;
        double defaultValue;
    };
    // With channels the indexes run: 0..2 effect parameters, 3 program, 4..19 pitch bend for 16
    // channels, 20..35 aftertouch, then 128 controllers per channel. Index 36 + 129 is therefore
    // channel 2, controller 1, and the last index, 3 + 2081 - 1 = 2083, is controller 127 of
    // channel 16. Without channels the three kinds take 1, 1 and 128 slots after index 3.
    const Case cases[] = {
        {true, 4, kPitc, "Pitch Bend Chan 1", 0.5},
        {true, 19, kPitc + 15, "Pitch Bend Chan 16", 0.5},
        {true, 20, kAftt, "Aftertouch Chan 1", 0.0},
        {true, 36, kCtrl, "CC0 Chan 1", 0.0},
        {true, 36 + 129, kCtrl + 129, "CC1 Chan 2", 0.0},
        {true, 3 + 2081 - 1, kCtrl + 2047, "CC127 Chan 16", 0.0},
        {false, 4, kPitc, "Pitch Bend", 0.5},
        {false, 5, kAftt, "Aftertouch", 0.0},
        {false, 6, kCtrl, "CC0", 0.0},
        {false, 133, kCtrl + 127, "CC127", 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        WrapPtr wrap = makeTestWrap(midiConfig(c.channelParams));
        EXPECT_EQ(wrap->getParameterCount(), 4) << "no MIDI parameters before initialize";
        wrap->initialize(nullptr);
        // With channels: 3 effect parameters + 1 program + 16 + 16 + 16 × 128 = 2084 = 3 + 2081.
        // Without: 3 + 1 + 1 + 1 + 128 = 134.
        EXPECT_EQ(wrap->getParameterCount(), c.channelParams ? 3 + 2081 : 3 + 1 + 1 + 1 + 128);
        ParameterInfo info{};
        ASSERT_EQ(wrap->getParameterInfo(c.index, info), kResultOk);
        EXPECT_EQ(info.id, c.id);
        EXPECT_EQ(narrow(info.title), c.title);
        EXPECT_EQ(narrow(info.shortTitle), c.title);
        // Pitch bend rests at its centre, 0.5, while aftertouch and controllers rest at 0. All
        // MIDI parameters sit in unit 1, apart from the effect's parameters in unit 0.
        EXPECT_EQ(info.defaultNormalizedValue, c.defaultValue);
        EXPECT_EQ(info.unitId, 1);
        EXPECT_EQ(info.flags, 0);
        EXPECT_EQ(info.stepCount, 0);
        // The count itself is the first index past the end, so it must be refused.
        EXPECT_EQ(wrap->getParameterInfo(wrap->getParameterCount(), info), kResultFalse);
    }
}

TEST(Params, PlainAndNormalised)
{
    WrapPtr wrap(new WrapProbe()); // drive (1) is linear 0..100, one program
    struct Case
    {
        ParamID id;
        double normalised;
        double plain;
    };
    // Each pair is checked in both directions, so the conversion must round-trip exactly. Ids that
    // are neither MIDI parameters nor the program, such as 0 or 0x12345678, keep the value
    // unchanged.
    const Case cases[] = {
        {kPitc, 0.0, 0.0},      {kPitc, 0.5, 8192.0},       {kPitc, 1.0, 16383.0},
        {kPitc + 15, 0.5, 8192.0}, {kAftt, 0.5, 64.0},      {kAftt, 1.0, 127.0},
        {kCtrl, 0.0, 0.0},      {kCtrl + 2047, 0.5, 64.0},  {kCtrl + 5, 1.0, 127.0},
        {kProg, 0.0, 0.0},      {kProg, 1.0, 1.0},          {1, 0.5, 50.0},
        {1, 0.25, 25.0},        {0, 0.3, 0.3},              {0x12345678, 0.7, 0.7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << std::dec << " " << c.normalised);
        EXPECT_EQ(wrap->normalizedParamToPlain(c.id, c.normalised), c.plain);
        EXPECT_EQ(wrap->plainParamToNormalized(c.id, c.plain), c.normalised);
    }
    // The halves of the 7-bit and 14-bit scales.
    EXPECT_EQ(wrap->normalizedParamToPlain(kAftt, 0.25), 32.0);
    EXPECT_EQ(wrap->normalizedParamToPlain(kPitc, 0.75), 12288.0); // 12287.5, half away from zero
    // Normalised values outside 0..1 are limited to the ends of the pitch bend scale: 2.0 gives
    // 16383 and -1.0 gives 0.
    EXPECT_EQ(wrap->normalizedParamToPlain(kPitc, 2.0), 16383.0);
    EXPECT_EQ(wrap->normalizedParamToPlain(kPitc, -1.0), 0.0);
    // Values a host should not send still give a finite, defined answer.
    EXPECT_EQ(wrap->normalizedParamToPlain(kProg, 1e300), 2147483647.0);
    // NaN maps to the lowest value, 0.
    EXPECT_EQ(wrap->normalizedParamToPlain(kCtrl, std::nan("")), 0.0);
}

TEST(Params, ValueTexts)
{
    WrapPtr wrap(new WrapProbe());
    struct Case
    {
        ParamID id;
        double value;
        std::string text;
    };
    // Pitch bend is shown as -1..1 with six decimals, so value 0.5 is 0. Program texts count from
    // 1, so 0.0 is program 1. Aftertouch and controllers show their 7-bit value. Ids 0, 2 and 3
    // show the effect's own texts. Id 4 and unknown ids still succeed, with an empty text.
    const Case cases[] = {
        {kPitc, 0.0, "-1.000000"}, {kPitc, 0.5, "0.000000"}, {kPitc + 3, 1.0, "1.000000"},
        {kProg, 0.0, "1"},         {kProg, 1.0, "2"},        {kAftt, 1.0, "127"},
        {kCtrl + 7, 0.5, "64"},    {0, 0.25, "1169"},        {0, 0.5, "---"},
        {2, 0.5, "50"},            {3, 1.0, "On"},           {3, 0.0, "Off"},
        {4, 0.5, ""},              {0x7FFFFFFF, 0.5, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << std::dec << " " << c.value);
        EXPECT_EQ(text(*wrap, c.id, c.value), c.text);
    }
}

TEST(Params, LongEffectTextIsCutTo127)
{
    // An effect text of 300 characters, longer than the host's 128 units.
    std::string text;
    // The text cycles through a..z, so a cut at any other length would show as a different string.
    for (int i = 0; i < 300; ++i)
        text.push_back(static_cast<char>('a' + i % 26));
    TestEffectConfig config;
    config.valueText = text;
    WrapPtr wrap = makeTestWrap(config);
    String128 out;
    // Filling every unit with 0x7777 makes an unterminated or partly written buffer visible.
    std::fill(std::begin(out), std::end(out), TChar(0x7777));
    ASSERT_EQ(wrap->getParamStringByValue(1, 0.5, out), kResultOk);
    EXPECT_EQ(narrow(out), text.substr(0, 127));
    EXPECT_EQ(out[127], 0) << "the last unit ends the text";
}

TEST(Params, TextToValue)
{
    WrapPtr wrap(new WrapProbe());
    struct Case
    {
        ParamID id;
        std::string text;
        tresult result;
        double value;
    };
    // Only drive reads text as a number. A leading space and a trailing unit are accepted, 150 is
    // limited to 1.0, and a text with no number still succeeds with 0.0. For the other ids the
    // call fails, and the caller's -9.0 must survive untouched.
    const Case cases[] = {
        {1, "50", kResultOk, 0.5},        {1, "150", kResultOk, 1.0},
        {1, " 25 %", kResultOk, 0.25},    {1, "abc", kResultOk, 0.0},
        {0, "50", kResultFalse, -9.0},    {2, "50", kResultFalse, -9.0},
        {3, "On", kResultFalse, -9.0},    {kProg, "1", kResultFalse, -9.0},
        {kPitc, "0.5", kResultFalse, -9.0}, {77, "1", kResultFalse, -9.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.id << " '" << c.text << "'");
        std::u16string host = u16(c.text);
        double value = -9.0;
        EXPECT_EQ(wrap->getParamValueByString(c.id, &host[0], value), c.result);
        EXPECT_EQ(value, c.value);
    }

    // A null text fails without writing to the value.
    double nothing = -9.0;
    EXPECT_EQ(wrap->getParamValueByString(1, nullptr, nothing), kResultFalse);
    EXPECT_EQ(nothing, -9.0);
}

// A host's String128 with no zero in it, placed at the very end of readable
// memory: its 128 units are the text, and not one unit past them is read.
TEST(Params, HostTextWithoutAZeroIsReadToItsLastUnitOnly)
{
    // Two pages are mapped and the second is made inaccessible, so reading any unit after the 128
    // of text faults at once.
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* memory = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                        -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    char* guard = static_cast<char*>(memory) + page;
    ASSERT_EQ(mprotect(guard, page, PROT_NONE), 0);
    // The text ends exactly where the guard page begins, so unit 127 is the last readable one.
    auto* text = reinterpret_cast<TChar*>(guard) - 128;
    for (int i = 0; i < 128; ++i)
        text[i] = u' ';
    text[0] = u'5';
    text[127] = u'x';

    TestEffect* effect = nullptr;
    WrapPtr wrap = makeTestWrap(TestEffectConfig{}, &effect);
    double value = -9.0;
    EXPECT_EQ(wrap->getParamValueByString(0, text, value), kResultOk) << "a plain range";
    // The leading 5 is read on a 0..100 range as 0.05. The trailing spaces and the final x do not
    // make the call fail.
    EXPECT_EQ(value, 0.05);
    // With the effect converting, it receives all 128 units, ending in x, and nothing past them.
    effect->stringToValue = true;
    EXPECT_EQ(wrap->getParamValueByString(0, text, value), kResultOk);
    EXPECT_EQ(effect->lastStringToValue, "5" + std::string(126, ' ') + "x");
    munmap(memory, 2 * page);
}

// Texts that name no value, or one outside the parameter's range, over the four
// parameters of the system's effect: only drive reads its texts as plain numbers.
TEST(Params, TextToValueGivesOnlyFiniteValuesWithinTheRange)
{
    WrapPtr wrap(new WrapProbe());
    struct Case
    {
        std::string text;
        tresult drive;
        double driveValue;
    };
    // For drive, finite values far outside 0..100 are limited to 0 or 1, even -1e39, which no
    // float holds. NaN, the infinities, and 1e400 and -1e400, which overflow a double, fail and
    // leave the value untouched. Parameters 0, 2 and 3 fail for every text.
    const Case cases[] = {
        {"1e9", kResultOk, 1.0},     {"-50", kResultOk, 0.0},    {"1e300", kResultOk, 1.0},
        {"-1e39", kResultOk, 0.0},   {"nan", kResultFalse, -9.0}, {"-nan", kResultFalse, -9.0},
        {"inf", kResultFalse, -9.0}, {"-inf", kResultFalse, -9.0}, {"1e400", kResultFalse, -9.0},
        {"-1e400", kResultFalse, -9.0},
    };
    for (const Case& c : cases)
    {
        for (ParamID id : {0u, 1u, 2u, 3u})
        {
            SCOPED_TRACE(testing::Message() << id << " '" << c.text << "'");
            std::u16string host = u16(c.text);
            double value = -9.0;
            const tresult result = wrap->getParamValueByString(id, &host[0], value);
            EXPECT_EQ(result, id == 1 ? c.drive : kResultFalse);
            EXPECT_EQ(value, id == 1 ? c.driveValue : -9.0);
        }
    }
}

// The effect's own conversion is held to the same rule.
TEST(Params, EffectsConversionOutsideTheRange)
{
    struct Case
    {
        float converted;
        tresult result;
        double value;
    };
    // What the effect's conversion returns is held to the same limits: 7 is cut to 1.0 and -0.5 is
    // raised to 0.0, while NaN and the infinities fail with the value untouched.
    const Case cases[] = {{0.25f, kResultOk, 0.25},     {7.f, kResultOk, 1.0},
                          {-0.5f, kResultOk, 0.0},      {NAN, kResultFalse, -9.0},
                          {INFINITY, kResultFalse, -9.0}, {-INFINITY, kResultFalse, -9.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.converted);
        TestEffect* effect = nullptr;
        WrapPtr wrap = makeTestWrap(TestEffectConfig{}, &effect);
        effect->stringToValue = true;
        effect->stringToValueResult = c.converted;
        std::u16string host = u"x";
        double value = -9.0;
        EXPECT_EQ(wrap->getParamValueByString(0, &host[0], value), c.result);
        EXPECT_EQ(value, c.value);
    }
}

TEST(Params, EffectConvertsTextFirst)
{
    TestEffectConfig config;
    TestEffect* effect = nullptr;
    WrapPtr wrap = makeTestWrap(config, &effect);
    effect->stringToValue = true;
    // U+0142 is not a single byte. The effect receives only its low byte, 0x142 & 0xFF = 0x42,
    // while the ASCII units pass unchanged.
    std::u16string host = u"A\u0142bc";
    double value = -9.0;
    // The effect's conversion is asked first, even for a pitch bend id, and its answer is used
    // instead of the adapter's own pitch bend reading.
    EXPECT_EQ(wrap->getParamValueByString(kPitc, &host[0], value), kResultOk);
    EXPECT_EQ(value, 0.25);
    EXPECT_EQ(effect->lastStringToValue, "A\x42" "bc");
}

TEST(Params, CurrentValues)
{
    TestEffectConfig config;
    config.numPrograms = 4;
    config.initialValues = {0.5f, 0.5f};
    TestEffect* effect = nullptr;
    WrapPtr wrap = makeTestWrap(config, &effect);

    // For a VST 2 parameter, setParamNormalized only stores the value in the adapter's cache.
    EXPECT_EQ(wrap->setParamNormalized(0, 0.3), kResultOk);
    EXPECT_EQ(wrap->getParamNormalized(0), 0.3);
    EXPECT_EQ(effect->values[0], 0.5f) << "the effect gets the value with the next block";

    EXPECT_EQ(wrap->getParamNormalized(kPitc), 0.5);
    EXPECT_EQ(wrap->getParamNormalized(kAftt), 0.0);
    EXPECT_EQ(wrap->getParamNormalized(kCtrl + 100), 0.0);
    // Without per-channel parameters, every channel shares cache entry 0.
    wrap->pitchBendValues[0].store(0.25);
    wrap->controllerValues[100].store(0.75);
    EXPECT_EQ(wrap->getParamNormalized(kPitc + 9), 0.25) << "one channel: entry 0";
    EXPECT_EQ(wrap->getParamNormalized(kCtrl + 100), 0.75);
    EXPECT_EQ(wrap->getParamNormalized(kCtrl + 228), 0.75) << "taken modulo 128";
    EXPECT_EQ(wrap->getParamNormalized(9), -7.0) << "other ids ask the effect";
    // MIDI-controller parameters change only through processed blocks. Setting one from the edit
    // controller succeeds but leaves its cache at 0.
    EXPECT_EQ(wrap->setParamNormalized(kCtrl, 0.9), kResultOk);
    EXPECT_EQ(wrap->getParamNormalized(kCtrl), 0.0);

    // The program parameter sets the effect's program; the effect's own report is not echoed.
    ComponentHandler handler;
    wrap->setComponentHandler(&handler);
    effect->reportProgram = true;
    // With four programs, 0.5 × 4 selects program 2, which reads back as 2 / 4. The effect reports
    // that change while the adapter is itself setting the program, so no edit reaches the handler,
    // and the flag is false again once the call returns.
    EXPECT_EQ(wrap->setParamNormalized(kProg, 0.5), kResultOk);
    EXPECT_EQ(effect->programCalls, std::vector<VstInt32>{2});
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_FALSE(wrap->hostSetsProgram);
    EXPECT_EQ(wrap->getParamNormalized(kProg), 0.5);
    EXPECT_EQ(wrap->getParamNormalized(kProg), 2.0 / 4.0);

    // A program change the effect makes by itself reaches the host as one edit of `prog`.
    effect->setProgram(3);
    // Program 3 of 4 is reported as 0.75, wrapped in a begin, perform, end sequence.
    const std::vector<ComponentHandler::Call> edit = {
        {'b', kProg, 0.0}, {'p', kProg, 0.75}, {'e', kProg, 0.0}};
    EXPECT_EQ(handler.calls, edit);
    EXPECT_EQ(wrap->paramValues[0].load(), 0.3) << "nothing stored for the program id";
    wrap->terminate();
}

TEST(Params, PerformEdit)
{
    struct Case
    {
        const char* what;
        bool handler;
        tresult answer;
        tresult result;
        bool stored;
    };
    // The value is stored when there is no handler, and when the handler answers ok or
    // kInvalidArgument. Answers of kResultFalse and kNotImplemented leave the old value. The
    // handler's answer is returned as given; without a handler the call returns kResultFalse.
    const Case cases[] = {
        {"no handler", false, kResultOk, kResultFalse, true},
        {"accepted", true, kResultOk, kResultOk, true},
        {"invalid argument", true, kInvalidArgument, kInvalidArgument, true},
        {"refused", true, kResultFalse, kResultFalse, false},
        {"not implemented", true, kNotImplemented, kNotImplemented, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WrapPtr wrap = makeTestWrap(TestEffectConfig{});
        ComponentHandler handler;
        handler.performAnswer = c.answer;
        if (c.handler)
            wrap->setComponentHandler(&handler);
        const double before = wrap->paramValues[1].load();
        EXPECT_EQ(wrap->performEdit(1, 0.625), c.result);
        EXPECT_EQ(wrap->paramValues[1].load(), c.stored ? 0.625 : before);
        if (c.handler)
        {
            EXPECT_EQ(handler.calls, (std::vector<ComponentHandler::Call>{{'p', 1, 0.625}}));
        }
        wrap->terminate();
    }
}

TEST(Params, MidiControllerAssignment)
{
    struct Case
    {
        const char* what;
        std::map<VstInt32, VstIntPtr> caps;
        int16 channel;
        CtrlNumber controller;
        ParamID id;
    };
    const std::map<VstInt32, VstIntPtr> all = {
        {kFeaturePitchBend, 1}, {kFeatureAftertouch, 1}, {kFeatureControllers, 1}};
    auto perChannel = all;
    perChannel[kFeatureChannelParams] = 1;
    // Per channel, pitch bend and aftertouch add the channel to their base, and controllers add
    // channel × 128, so channel 2, controller 7 gives kCtrl + 263. A kind the effect did not ask
    // for, program change and negative controller numbers all map to kNoParamId, yet the call
    // still succeeds.
    const Case cases[] = {
        {"nothing wanted", {}, 0, kPitchBend, kNoParamId},
        {"pitch bend", all, 5, kPitchBend, kPitc},
        {"pitch bend per channel", perChannel, 5, kPitchBend, kPitc + 5},
        {"aftertouch", all, 3, kAfterTouch, kAftt},
        {"aftertouch per channel", perChannel, 3, kAfterTouch, kAftt + 3},
        {"controller", all, 2, 7, kCtrl + 7},
        {"controller per channel", perChannel, 2, 7, kCtrl + 7 + 256},
        {"controller 127", all, 0, 127, kCtrl + 127},
        {"program change is none", all, 0, kCtrlProgramChange, kNoParamId},
        {"negative controller", all, 0, -1, kNoParamId},
        {"only controllers", {{kFeatureControllers, 1}}, 0, kPitchBend, kNoParamId},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestEffectConfig config;
        config.capabilities = c.caps;
        WrapPtr wrap = makeTestWrap(config);
        // The id starts at a value no case expects, so an answer that is never written is caught.
        ParamID id = 0x55;
        EXPECT_EQ(wrap->getMidiControllerAssignment(0, c.channel, c.controller, id), kResultOk);
        EXPECT_EQ(id, c.id);
    }

    // The system's effect asks for no MIDI parameters, so every controller, including aftertouch
    // and pitch bend, maps to none.
    WrapPtr wrap(new WrapProbe());
    for (CtrlNumber controller : {CtrlNumber(0), CtrlNumber(64), CtrlNumber(kAfterTouch),
                                  CtrlNumber(kPitchBend)})
    {
        ParamID id = 0;
        EXPECT_EQ(wrap->getMidiControllerAssignment(0, 0, controller, id), kResultOk);
        EXPECT_EQ(id, kNoParamId);
    }
}

} // namespace
