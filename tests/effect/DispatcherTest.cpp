/*
 * Drives the effect through the raw AEffect record's function pointers, as a host would, rather
 * than through its methods. The tests check that opcodes reach the matching methods, that text
 * opcodes given a null pointer return 0, that automation and edit calls reach the host callback in
 * order, and that effClose deletes the object.
 */
#include "CorlinProbe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

VstIntPtr dispatch(AEffect* a, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                   void* ptr = nullptr, float opt = 0.f)
{
    return a->dispatcher(a, opcode, index, value, ptr, opt);
}

struct Recorder
{
    // Static, so it persists across tests; the test that reads it clears it first.
    static inline std::vector<VstInt32> opcodes;
    // Has the host callback's signature, records each opcode and answers 0 to every call.
    static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
    {
        opcodes.push_back(opcode);
        return 0;
    }
};

TEST(Dispatcher, OpcodesReachTheEffect)
{
    CorlinProbe e;
    AEffect* a = e.getAeffect();
    char text[256];
    dispatch(a, effGetParamName, 2, 0, text);
    EXPECT_STREQ(text, "reso");
    dispatch(a, effGetParamLabel, 0, 0, text);
    EXPECT_STREQ(text, "Hz");
    a->setParameter(a, 0, 0.25f);
    EXPECT_EQ(a->getParameter(a, 0), 0.25f);
    dispatch(a, effGetParamDisplay, 0, 0, text);
    // A knob at 0.25 shows 1169 Hz, the same text ParameterTest expects for that value.
    EXPECT_STREQ(text, "1169");
    EXPECT_EQ(dispatch(a, effGetProgramNameIndexed, 0, 0, text), 1);
    EXPECT_STREQ(text, "Init");
    EXPECT_EQ(dispatch(a, effGetVendorVersion), 1001);
    EXPECT_EQ(dispatch(a, effGetPlugCategory), kPlugCategEffect);
    char canDo[] = "sendVstEvents";
    EXPECT_EQ(dispatch(a, effCanDo, 0, 0, canDo), 1);
    EXPECT_EQ(dispatch(a, effProcessEvents), -1);
    EXPECT_EQ(dispatch(a, effGetVstVersion), 2400);
    EXPECT_EQ(dispatch(a, effGetTailSize), 1);
    EXPECT_EQ(dispatch(a, effEditOpen), 0) << "no editor";

    // The rate is set, then processing is turned off and on again; after the resume at 96000 Hz
    // the fade length reads 1152.
    dispatch(a, effSetSampleRate, 0, 0, nullptr, 96000.f);
    dispatch(a, effMainsChanged, 0, 0);
    dispatch(a, effMainsChanged, 0, 1);
    EXPECT_EQ(e.fadeLength, 1152);
}

TEST(Dispatcher, NullTextPointersAreRefused)
{
    CorlinProbe e;
    AEffect* a = e.getAeffect();
    for (VstInt32 opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay, effGetProgramName,
                            effSetProgramName, effGetEffectName, effGetVendorString,
                            effGetProductString, effGetProgramNameIndexed, effCanDo,
                            effGetOutputProperties, effEditGetRect, effGetChunk, effSetChunk})
        EXPECT_EQ(dispatch(a, opcode, 0, 0, nullptr), 0) << opcode;
}

TEST(Dispatcher, AutomationReachesTheHostAfterTheValue)
{
    Recorder::opcodes.clear();
    CorlinProbe e(Recorder::callback);
    EXPECT_TRUE(Recorder::opcodes.empty()) << "construction does not call the host";
    e.setParameterAutomated(1, 0.4f);
    e.beginEdit(1);
    e.endEdit(1);
    EXPECT_EQ(e.getParameter(1), 0.4f);
    EXPECT_EQ(Recorder::opcodes,
              (std::vector<VstInt32>{audioMasterAutomate, audioMasterBeginEdit, audioMasterEndEdit}));
}

TEST(Dispatcher, CloseDeletesTheEffect)
{
    // Run under AddressSanitizer, a leak or a double delete here fails the suite.
    CorlinProbe* e = new CorlinProbe();
    AEffect* a = e->getAeffect();
    // effClose deletes the object itself, so the test must not delete e afterwards.
    EXPECT_EQ(dispatch(a, effClose), 1);
}

} // namespace
