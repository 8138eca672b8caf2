/*
 * Checks parameter texts, names, defaults, program replay and how unknown indices and non-finite
 * or far out-of-range values are handled. Texts are read two ways: valueText converts any value
 * through the sV2S vendor request without setting it, and display reads getParameterDisplay for
 * the stored value. Several tests run two effects side by side and compare their audio sample for
 * sample, so any state a text request or a rejected value touched would show up.
 */
#include "CorlinProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

const VstInt32 kV2S = vstFourCC('s', 'V', '2', 'S');

// The float goes into the buffer's first bytes; the request overwrites them with text, and each
// call expects the request to answer 1.
std::string valueText(Corlin& e, int index, float value)
{
    char buffer[2048];
    std::memcpy(buffer, &value, sizeof(value));
    EXPECT_EQ(e.vendorSpecific(kV2S, index, buffer, 0.f), 1);
    return buffer;
}

std::string display(Corlin& e, int index)
{
    // The preset text shows whether getParameterDisplay wrote anything at all.
    char buffer[64] = "untouched";
    e.getParameterDisplay(index, buffer);
    return buffer;
}

TEST(Parameters, CutoffTexts)
{
    // The float just below 0.45 still shows 10000 Hz; at 0.45, 0.5 and 0.55 the knob shows ---,
    // and a second range runs from 126 at 0.6 up to 4999 at 1.
    const float belowLow = std::nextafter(0.45f, 0.f);
    struct Row
    {
        float knob;
        const char* text;
    } rows[] = {
        {0.f, "80"},        {0.1f, "233"},       {0.25f, "1169"}, {0.4f, "5848"},
        {0.449f, "9893"},   {belowLow, "10000"}, {0.45f, "---"},  {0.5f, "---"},
        {0.55f, "---"},     {0.6f, "126"},       {0.75f, "502"},  {0.9f, "1994"},
        {1.f, "4999"}, // 4999.998 Hz, truncated
    };
    CorlinProbe e;
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.knob);
        EXPECT_EQ(valueText(e, 0, r.knob), r.text);
        // After the value is stored, the display must match the converted text row by row.
        e.setParameter(0, r.knob);
        EXPECT_EQ(display(e, 0), r.text);
    }
}

TEST(Parameters, PercentAndSwitchTexts)
{
    struct Row
    {
        int index;
        float value;
        const char* text;
    } rows[] = {
        {1, 0.f, " 0"},  {1, 0.25f, "25"}, {1, 0.5f, "50"},   {1, 1.f, "100"},
        {2, 0.f, " 0"},  {2, 0.5f, "50"},  {2, 0.05f, " 5"},  {3, 0.f, "Off"},
        {3, 0.3f, "On"}, {3, 1.f, "On"},   {3, std::numeric_limits<float>::quiet_NaN(), "Off"},
    };
    // Percent texts pad single digits with a leading space, so 0 shows " 0" and 0.05 " 5"; the
    // switch reads On for 0.3 and 1 and Off for 0 and NaN.
    CorlinProbe e;
    for (const Row& r : rows)
    {
        SCOPED_TRACE(testing::Message() << r.index << " at " << r.value);
        EXPECT_EQ(valueText(e, r.index, r.value), r.text);
    }
}

TEST(Parameters, ResoDisplaysTheResonanceItFeeds)
{
    CorlinProbe e;
    // The display shows the resonance fed to the filter, 0.505 at the default, rounded to 51,
    // while valueText shows the knob itself, 50; at knob 0 they differ as " 1" and " 0".
    EXPECT_EQ(display(e, 2), "51"); // resonance 0.505 at the default
    EXPECT_EQ(valueText(e, 2, 0.5f), "50");
    e.setParameter(2, 0.f);
    EXPECT_EQ(display(e, 2), " 1");
    EXPECT_EQ(valueText(e, 2, 0.f), " 0");
    e.setParameter(2, 1.f);
    EXPECT_EQ(display(e, 2), "100");
}

TEST(Parameters, BypassStoresTheValueAndReportsASwitch)
{
    CorlinProbe e;
    EXPECT_EQ(display(e, 3), "Off");
    e.setParameter(3, 0.3f);
    EXPECT_EQ(e.getParameter(3), 1.f);
    EXPECT_EQ(display(e, 3), "On");
    e.setParameter(3, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(e.getParameter(3), 1.f) << "NaN is left out, as for every parameter";
    e.setParameter(3, 0.f);
    EXPECT_EQ(e.getParameter(3), 0.f);
    e.setParameter(3, 0.3f);
    e.setParameter(0, 0.7f);
    e.setProgram(0); // the record hands back the stored 0.3, not the switch value
    EXPECT_EQ(e.getParameter(3), 1.f);
}

TEST(Parameters, NamesLabelsAndDefaults)
{
    CorlinProbe e;
    const char* names[] = {"knob", "drive", "reso", "Bypass"};
    const char* labels[] = {"Hz", "%", "%", " "};
    const float defaults[] = {0.5f, 0.f, 0.5f, 0.f};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        char name[64] = "", label[64] = "";
        e.getParameterName(i, name);
        e.getParameterLabel(i, label);
        EXPECT_STREQ(name, names[i]);
        EXPECT_STREQ(label, labels[i]);
        EXPECT_EQ(e.getParameter(i), defaults[i]);
    }
    EXPECT_EQ(display(e, 0), "---");
    EXPECT_EQ(display(e, 1), " 0");
}

// A value that is not finite never reaches the effect: the parameter, its program
// value and the sound keep what they had. A NaN knob once stuck in the glide for good.
TEST(Parameters, NonFiniteValuesAreLeftOut)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float before[] = {0.2f, 0.4f, 0.7f, 1.f};
    for (int index = 0; index < 4; ++index)
        for (float bad : {nan, -nan, inf, -inf})
        {
            SCOPED_TRACE(testing::Message() << index << " set to " << bad);
            // reference never sees the bad value; e must end up indistinguishable from it.
            CorlinProbe reference, e;
            for (CorlinProbe* x : {&reference, &e})
                for (int i = 0; i < 4; ++i)
                    x->setParameter(i, before[i] * (i == 3 ? 0.f : 1.f));
            e.setParameter(index, bad);
            const std::string shown = display(e, index);
            e.setProgram(0); // replays the program's values
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(e.getParameter(i), reference.getParameter(i)) << i;
            EXPECT_EQ(shown, display(reference, index));

            StereoBlock a(3000), b(3000);
            for (int i = 0; i < 3000; ++i)
                a.left[i] = a.right[i] = b.left[i] = b.right[i] = std::sin(0.03f * i);
            a.process(reference);
            b.process(e);
            ASSERT_EQ(a.outLeft, b.outLeft);
            ASSERT_EQ(a.outRight, b.outRight);
        }
}

TEST(Parameters, PercentTextOfValuesFarOutsideTheRange)
{
    struct Row
    {
        float value;
        const char* text;
    } rows[] = {
        {9999.99f, "999999"}, {10000.f, "999999"}, {1e30f, "999999"},
        {std::numeric_limits<float>::infinity(), "999999"},
        {-999.99f, "-99999"}, {-1e30f, "-99999"},
        {-std::numeric_limits<float>::infinity(), "-99999"},
        {std::numeric_limits<float>::quiet_NaN(), " 0"},
        {9999.f, "999900"}, {-999.f, "-99900"}, {-0.004f, " 0"}, {-0.005f, "-1"},
    };
    // Percent text is held to six characters: large positives, infinity included, show 999999 and
    // large negatives -99999, while NaN shows " 0". Rounding is to the nearest percent, so -0.004
    // gives " 0" and -0.005, half a percent, gives -1.
    CorlinProbe e;
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.value);
        EXPECT_EQ(valueText(e, 1, r.value), r.text);
    }
}

TEST(Parameters, UnknownIndicesAreIgnored)
{
    CorlinProbe e;
    // Out-of-range indices on either side leave every stored value at its default.
    e.setParameter(7, 1.f);
    e.setParameter(-1, 1.f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(e.getParameter(i), i == 0 || i == 2 ? 0.5f : 0.f);
    EXPECT_EQ(e.getParameter(7), 0.f);
    char text[64] = "untouched";
    e.getParameterName(7, text);
    EXPECT_STREQ(text, "untouched");
    e.getParameterDisplay(7, text);
    EXPECT_STREQ(text, "untouched");
    // Unlike name and display, the label call writes % even for an unknown index.
    e.getParameterLabel(7, text);
    EXPECT_STREQ(text, "%");
    EXPECT_EQ(valueText(e, 9, 0.5f), "");
}

TEST(Parameters, ProgramReappliesTheLastValues)
{
    CorlinProbe e;
    e.setParameter(0, 0.2f);
    e.setParameter(1, 0.6f);
    // There is only one program: setProgram(5) leaves getProgram at 0 and keeps the values set
    // before it.
    e.setProgram(5);
    EXPECT_EQ(e.getProgram(), 0);
    EXPECT_EQ(e.getParameter(0), 0.2f);
    EXPECT_EQ(e.getParameter(1), 0.6f);

    char name[64] = "";
    e.getProgramName(name);
    EXPECT_STREQ(name, "Init");
    char renamed[] = "Other";
    e.setProgramName(renamed);
    e.getProgramName(name);
    EXPECT_STREQ(name, "Init");

    char indexed[64] = "untouched";
    // Index -1 gives Init; index 1, past the single program, returns false and leaves the buffer
    // alone.
    EXPECT_TRUE(e.getProgramNameIndexed(0, -1, indexed));
    EXPECT_STREQ(indexed, "Init");
    std::strcpy(indexed, "untouched");
    EXPECT_FALSE(e.getProgramNameIndexed(0, 1, indexed));
    EXPECT_STREQ(indexed, "untouched");
}

TEST(Parameters, TextsLeaveTheAudioAlone)
{
    // quiet only processes, while asked answers every display and valueText request before each
    // block; both must output identical samples.
    CorlinProbe quiet, asked;
    for (CorlinProbe* e : {&quiet, &asked})
        e->setParameter(0, 0.3f);
    for (int block = 0; block < 20; ++block)
    {
        StereoBlock a(128), b(128);
        for (int i = 0; i < 128; ++i)
            a.left[i] = a.right[i] = b.left[i] = b.right[i] = std::sin(0.05f * (block * 128 + i));
        a.process(quiet);
        for (int index = 0; index < 4; ++index)
        {
            display(asked, index);
            // 0.1 * block runs up to 1.9, so the requests include values above the parameter
            // range.
            valueText(asked, index, 0.1f * block);
        }
        b.process(asked);
        ASSERT_EQ(a.outLeft, b.outLeft);
        ASSERT_EQ(a.outRight, b.outRight);
    }
}

} // namespace
