/*
 * Tests of the effect that createEffectInstance makes: its name, product, version and MIDI
 * answers, that each value it is given reaches its editor, that it is created with an unopened
 * ZrEditor, and what a fresh instance outputs. Each test makes its own instance and holds it in a
 * unique_ptr, so every test starts from a new one.
 */
#include "CorlinEdit.h"
#include "ZrEditor.h"
#include "aeffguieditor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// An editor that records the values the effect hands on.
struct RecordingEditor : AEffGUIEditor
{
    explicit RecordingEditor(void* effect) : AEffGUIEditor(effect) {}
    void setParameter(VstInt32 index, float value) override { received.emplace_back(index, value); }
    std::vector<std::pair<VstInt32, float>> received;
};

TEST(CorlinEdit, Answers)
{
    std::unique_ptr<AudioEffect> base(createEffectInstance(nullptr));
    auto* e = static_cast<CorlinEdit*>(base.get());
    char text[32];
    std::memset(text, 'x', sizeof(text));
    EXPECT_TRUE(e->getEffectName(text));
    // Eleven bytes are compared: the nine letters, a terminator at index 9, and an untouched 'x'
    // at index 10, so the name is written with exactly ten bytes and nothing past them.
    EXPECT_EQ(std::string(text, 11), std::string("Ferrovane\0x", 11));
    std::memset(text, 'x', sizeof(text));
    EXPECT_TRUE(e->getProductString(text));
    EXPECT_EQ(std::string(text, 11), std::string("Ferrovane\0x", 11));
    EXPECT_EQ(e->getVendorVersion(), 1006);
    EXPECT_EQ(e->getNumMidiInputChannels(), 0);
    EXPECT_EQ(e->getAeffect()->dispatcher(e->getAeffect(), effGetVendorVersion, 0, 0, nullptr, 0.f),
              1006);
}

TEST(CorlinEdit, HandsEveryValueToTheEditor)
{
    std::unique_ptr<AudioEffect> base(createEffectInstance(nullptr));
    auto* e = static_cast<CorlinEdit*>(base.get());
    delete e->getEditor(); // the recording editor takes the place of the real one
    auto* editor = new RecordingEditor(e); // registers itself; the effect deletes it
    EXPECT_EQ(e->getEditor(), editor);
    EXPECT_TRUE(e->getAeffect()->flags & effFlagsHasEditor);

    e->setParameter(0, 0.2f);
    e->setParameter(7, 0.3f);
    e->setParameterAutomated(2, 0.9f);
    e->setParameter(1, std::numeric_limits<float>::quiet_NaN()); // left out, as by the effect
    e->setParameter(0, -std::numeric_limits<float>::infinity());
    e->setProgram(0);
    EXPECT_EQ(e->getParameter(0), 0.2f);
    EXPECT_EQ(e->getParameter(2), 0.9f);
    // The first three pairs come from the three set calls; NaN and minus infinity never arrive, so
    // parameter 0 stays 0.2 and parameter 1 stays 0. setProgram(0) then hands on parameters 0 to 3
    // as stored: 0.2, 0, 0.9, 0.
    const std::vector<std::pair<VstInt32, float>> expected = {
        {0, 0.2f}, {7, 0.3f}, {2, 0.9f}, {0, 0.2f}, {1, 0.f}, {2, 0.9f}, {3, 0.f}};
    EXPECT_EQ(editor->received, expected);
}

TEST(CorlinEdit, CreatedWithItsEditor)
{
    std::unique_ptr<AudioEffect> e(createEffectInstance(nullptr));
    auto* editor = dynamic_cast<ZrEditor*>(e->getEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getEffect(), e.get());
    EXPECT_TRUE(e->getAeffect()->flags & effFlagsHasEditor);
    EXPECT_FALSE(editor->isOpen());
}

TEST(CorlinEdit, CreatedResumedAndDry)
{
    std::unique_ptr<AudioEffect> e(createEffectInstance(nullptr));
    std::vector<float> in = {0.1f, -0.2f, 5.f}, outL(3), outR(3);
    // Both channels read the same input.
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {outL.data(), outR.data()};
    e->processReplacing(ins, outs, 3);
    // The first two samples come out as they went in, while 5 comes out as 4, so the output is not
    // a plain copy of the input.
    EXPECT_EQ(outL, (std::vector<float>{0.1f, -0.2f, 4.f}));
    EXPECT_EQ(outR, outL);
}

} // namespace
