// An effect with its editor on an offscreen frame, a host that records its calls, a
// run-loop clock that the test turns, and a web-page opener that only counts.
#pragma once

#include "CorlinEdit.h"
#include "FvxCKnob.h"
#include "GuiTestSupport.h"
#include "RangedCKnob.h"
#include "ZrEditor.h"
#include "vstgui.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace ZrEditorFixture {

struct HostCall
{
    VstInt32 opcode;
    VstInt32 index;
    float opt;
    bool operator==(const HostCall& o) const
    {
        return opcode == o.opcode && index == o.index && opt == o.opt;
    }
};

inline std::ostream& operator<<(std::ostream& out, const HostCall& c)
{
    return out << "{" << c.opcode << ", " << c.index << ", " << c.opt << "}";
}

// Main thread only.
struct Host
{
    static inline std::vector<HostCall> calls;
    // A host that answers audioMasterIdle by idling the editor, as some do.
    static inline AEffect* idleTarget = nullptr;
    static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt)
    {
        calls.push_back({opcode, index, opt});
        if (opcode == audioMasterIdle && idleTarget)
            idleTarget->dispatcher(idleTarget, effEditIdle, 0, 0, nullptr, 0.f);
        return 0;
    }
};

inline uint64_t gNow = 1000;
inline uint64_t testClock()
{
    return gNow;
}

inline std::vector<std::string> gOpened;
inline void countOpen(const char* address)
{
    gOpened.emplace_back(address);
}

// Shows the fields that the tests look at.
struct Probe : ZrEditor
{
    using ZrEditor::ZrEditor;
    using ZrEditor::cutoffLabel;
    using ZrEditor::driveKnob;
    using ZrEditor::editorOpen;
    using ZrEditor::idleTimer;
    using ZrEditor::lastKnobValue;
    using ZrEditor::mainKnob;
    using ZrEditor::resoKnob;
    using ZrEditor::webButton;
    using ZrEditor::zoneLed;
};

class EditorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        VSTGUI::setResourceDirectory(FERROVANE_RESOURCES);
        gNow = 1000;
        VSTGUI::RunLoop::get().setClock(testClock);
        previousOpener = ZrEditor::setWebPageOpener(countOpen);
        gOpened.clear();
        Host::calls.clear();
        Host::idleTarget = nullptr;
        create();
    }
    void TearDown() override
    {
        destroy();
        ZrEditor::setWebPageOpener(previousOpener);
        VSTGUI::RunLoop::get().setClock(nullptr);
        VSTGUI::setResourceDirectory("");
    }

    // As createEffectInstance builds it, with the probe as the editor.
    void create()
    {
        effect = new CorlinEdit(Host::callback);
        editor = new Probe(effect);
        effect->resume();
    }
    void destroy()
    {
        if (editor && editor->getFrame())
            editor->close();
        delete effect;
        effect = nullptr;
        editor = nullptr;
    }
    void open()
    {
        ASSERT_TRUE(editor->open(nullptr));
        ASSERT_NE(editor->getFrame(), nullptr);
    }
    // Sets the main knob as the host would, on the main thread, then idles.
    void showKnob(float value)
    {
        effect->setParameter(0, value);
        editor->idle();
    }
    std::string readOut() const { return editor->cutoffLabel->getText(); }
    float light() const { return editor->zoneLed->getValue(); }
    VSTGUI::CFrame* frame() const { return editor->getFrame(); }

    CorlinEdit* effect = nullptr;
    Probe* editor = nullptr;
    ZrEditor::WebPageOpener previousOpener = nullptr;
};

} // namespace ZrEditorFixture
