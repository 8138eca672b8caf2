/*
 * Checks the effect's fixed identity as a host sees it: the AEffect record filled in by the
 * constructor, names, version and category, canDo answers, output pins and the vendor-specific
 * requests. Those requests are chosen by four-character codes built with vstFourCC; one turns a
 * float stored at the start of the buffer into display text, another sets the input count and
 * reports the request on stderr.
 */
#include "CorlinProbe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Identity, AEffectRecordAfterConstruction)
{
    CorlinProbe e;
    const AEffect* a = e.getAeffect();
    EXPECT_EQ(a->magic, kEffectMagic);
    EXPECT_EQ(a->numPrograms, 1);
    EXPECT_EQ(a->numParams, 4);
    EXPECT_EQ(a->numInputs, 2);
    EXPECT_EQ(a->numOutputs, 2);
    EXPECT_EQ(a->flags, effFlagsCanReplacing);
    EXPECT_EQ(a->uniqueID, 0x4F734676);
    EXPECT_EQ(a->initialDelay, 0);
    EXPECT_EQ(a->version, 1);
    // object points back to the effect so the record's function pointers can reach it; user is
    // left for the host.
    EXPECT_EQ(a->object, &e);
    EXPECT_EQ(a->user, nullptr);
}

TEST(Identity, NamesVersionAndCategory)
{
    CorlinProbe e;
    char text[64];
    // Filling with 'x' shows the name call writes exactly ten bytes, nine characters and the
    // terminator, and nothing beyond.
    std::memset(text, 'x', sizeof(text));
    EXPECT_TRUE(e.getEffectName(text));
    EXPECT_EQ(std::string(text, 10), std::string("Ferrovane\0", 10));
    EXPECT_EQ(text[10], 'x');
    EXPECT_TRUE(e.getVendorString(text));
    EXPECT_STREQ(text, "Ostrevan");
    EXPECT_TRUE(e.getProductString(text));
    EXPECT_STREQ(text, "Ferrovane");
    EXPECT_EQ(e.getVendorVersion(), 1001);
    EXPECT_EQ(e.getPlugCategory(), kPlugCategEffect);
    EXPECT_EQ(e.getNumMidiInputChannels(), 0);
    EXPECT_EQ(e.getNumMidiOutputChannels(), 0);
    EXPECT_EQ(e.processEvents(nullptr), -1);
    VstEvents events{};
    EXPECT_EQ(e.processEvents(&events), -1);
}

TEST(Identity, CanDo)
{
    struct Row
    {
        const char* text;
        VstInt32 answer;
    } rows[] = {{"receiveVstEvents", 1},    {"sendVstEvents", 1},
                {"receiveVstMidiEvent", -1}, {"sendVstMidiEvent", -1},
                {"plugAsChannelInsert", -1}, {"ReceiveVstEvents", -1},
                {"", -1}};
    // Matching is exact and case-sensitive: the capitalized variant and the empty string both get
    // -1.
    CorlinProbe e;
    for (const Row& r : rows)
    {
        // canDo takes a non-const char*, so each literal is copied into a writable string first.
        std::string copy = r.text;
        EXPECT_EQ(e.canDo(copy.data()), r.answer) << r.text;
    }
}

TEST(Identity, OutputPins)
{
    CorlinProbe e;
    for (VstInt32 index : {0, 1})
    {
        VstPinProperties p;
        // The 0x55 fill shows which fields are written: label and flags for indices 0 and 1, while
        // index 2 returns false and writes nothing.
        std::memset(&p, 0x55, sizeof(p));
        EXPECT_TRUE(e.getOutputProperties(index, &p));
        EXPECT_EQ(std::string(p.label), "Vstx " + std::to_string(index + 1));
        EXPECT_EQ(p.flags, 3);
        EXPECT_EQ(p.arrangementType, 0x55555555) << "other fields stay as the caller set them";
    }
    VstPinProperties p;
    std::memset(&p, 0x55, sizeof(p));
    EXPECT_FALSE(e.getOutputProperties(2, &p));
    EXPECT_EQ(p.flags, 0x55555555);
    EXPECT_FALSE(e.getInputProperties(0, &p));
}

TEST(Identity, VendorSpecificTags)
{
    CorlinProbe e;
    for (const char* feature : {"pitc", "aftt", "ctrl", "mchn", "mchc"})
    {
        const VstInt32 code = vstFourCC(feature[0], feature[1], feature[2], feature[3]);
        EXPECT_EQ(e.vendorSpecific(vstFourCC('O', 's', 't', 'v'), code, nullptr, 0.f), 0);
    }
    char buffer[2048];
    std::memset(buffer, 7, sizeof(buffer));
    // This tag returns 0 and leaves the 2048-byte buffer untouched at both ends.
    EXPECT_EQ(e.vendorSpecific(vstFourCC('s', 'S', '2', 'V'), 0, buffer, 0.f), 0);
    EXPECT_EQ(buffer[0], 7);
    EXPECT_EQ(buffer[2047], 7);
    EXPECT_EQ(e.vendorSpecific(vstFourCC('s', 'H', 'i', '!'), 0, nullptr, 0.f), 1);
    EXPECT_EQ(e.vendorSpecific(vstFourCC('x', 'x', 'x', 'x'), 0, nullptr, 0.f), 0);
    EXPECT_EQ(e.vendorSpecific(vstFourCC('s', 'V', '2', 'S'), 0, nullptr, 0.f), 0)
        << "no buffer, no text";

    float value = 0.25f;
    std::memcpy(buffer, &value, sizeof(value));
    // The float's bytes are replaced by its text; for parameter 0 at 0.25 that is 1169, as the
    // display shows for that knob.
    EXPECT_EQ(e.vendorSpecific(vstFourCC('s', 'V', '2', 'S'), 0, buffer, 0.f), 1);
    EXPECT_STREQ(buffer, "1169");
    value = 1.f;
    std::memcpy(buffer, &value, sizeof(value));
    EXPECT_EQ(e.vendorSpecific(vstFourCC('s', 'V', '2', 'S'), 3, buffer, 0.f), 1);
    EXPECT_STREQ(buffer, "On");
}

TEST(Identity, SetInputCount)
{
    struct Row
    {
        VstIntPtr requested;
        VstInt32 inputs;
        const char* message;
    } rows[] = {
        {5, 1, "\n VST recieved I/O setting of 5, 2"},
        {2, 2, "\n VST recieved I/O setting of 2, 2"},
        {1, 1, "\n VST recieved I/O setting of 1, 2"},
        {-3, 1, "\n VST recieved I/O setting of -3, 2"},
    };
    // Each row uses a fresh effect: a request of 2 gives two inputs, any other value, including 5
    // and -3, gives one, and outputs stay at two.
    for (const Row& r : rows)
    {
        CorlinProbe e;
        testing::internal::CaptureStderr();
        EXPECT_EQ(e.vendorSpecific(vstFourCC('s', 'A', 'I', 'O'), r.requested, nullptr, 0.f), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.message);
        EXPECT_EQ(e.getAeffect()->numInputs, r.inputs);
        EXPECT_EQ(e.getAeffect()->numOutputs, 2);
    }
}

} // namespace
