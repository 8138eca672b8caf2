// For tests of the adapter's editor view: a small editor bound through
// AEffGUIEditor and a test effect that owns one (the host's plug frame with its
// run loop is in PlugFrame.h).
#pragma once

#include "HostObjects.h"
#include "PlugFrame.h"
#include "TestEffect.h"

#include "VST3WrapEditorView.h"
#include "vstgui.h"

#include "pluginterfaces/gui/iplugview.h"

#include <algorithm>
#include <string>
#include <vector>

// A control that records the keys and presses it gets.
class ProbeControl : public VSTGUI::CControl
{
public:
    ProbeControl(const VSTGUI::CRect& size, int32_t tag) : CControl(size, nullptr, tag) {}

    int32_t onKeyDown(VstKeyCode& code) override
    {
        keys.push_back(code);
        return keyAnswer;
    }
    int32_t onKeyUp(VstKeyCode& code) override
    {
        releases.push_back(code);
        return keyAnswer;
    }
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState&) override
    {
        presses.push_back(where);
        return VSTGUI::kMouseEventHandled;
    }

    std::vector<VstKeyCode> keys;
    std::vector<VstKeyCode> releases;
    std::vector<VSTGUI::CPoint> presses;
    int32_t keyAnswer = 1;
};

// Size 300 × 200 unless the test asks for another record. The controls, in the
// order added (later ones above earlier ones):
//   tag 0 (10,10,60,60)   tag 1 (100,10,150,60)   tag -1 (10,100,60,150)
//   tag 5 (100,100,150,150), takes no mouse       tag 7 (40,40,90,90), over tag 0
//   tag 2 (80,80,120,120), over tag 7 and tag 5   tag 3 (160,100,200,150)
//   a plain view (200,10,250,60)
class TestEditor : public AEffGUIEditor
{
public:
    explicit TestEditor(AudioEffect* effect, ERect size = {0, 0, 200, 300})
        : AEffGUIEditor(effect)
    {
        rect = size;
    }
    ~TestEditor() override
    {
        // A view released while attached leaves the editor open.
        if (frame)
            frame->forget();
        if (destroyed)
            *destroyed = true;
    }

    bool open(void* parent) override
    {
        AEffGUIEditor::open(parent);
        log.push_back("open");
        parents.push_back(parent);
        auto* f = new VSTGUI::CFrame(VSTGUI::CRect(0, 0, rect.right - rect.left,
                                                   rect.bottom - rect.top),
                                     parent, this);
        f->setBackgroundColor(VSTGUI::CColor(200, 30, 40, 255));
        auto add = [f](VSTGUI::CView* view) {
            f->addView(view);
            return view;
        };
        knob = static_cast<ProbeControl*>(add(new ProbeControl(VSTGUI::CRect(10, 10, 60, 60), 0)));
        add(new ProbeControl(VSTGUI::CRect(100, 10, 150, 60), 1));
        add(new ProbeControl(VSTGUI::CRect(10, 100, 60, 150), -1));
        add(new ProbeControl(VSTGUI::CRect(100, 100, 150, 150), 5))->setMouseEnabled(false);
        add(new ProbeControl(VSTGUI::CRect(40, 40, 90, 90), 7));
        add(new ProbeControl(VSTGUI::CRect(80, 80, 120, 120), 2));
        add(new ProbeControl(VSTGUI::CRect(160, 100, 200, 150), 3));
        add(new VSTGUI::CView(VSTGUI::CRect(200, 10, 250, 60)));
        frame = f;
        return true;
    }
    void close() override
    {
        log.push_back("close");
        if (frame)
            frame->forget();
        frame = nullptr;
        knob = nullptr;
        AEffGUIEditor::close();
    }
    void idle() override
    {
        ++idles;
        AEffGUIEditor::idle();
    }

    std::vector<std::string> log;
    std::vector<void*> parents;
    ProbeControl* knob = nullptr; // tag 0, while open
    int idles = 0;
    bool* destroyed = nullptr; // set when the effect, and with it the adapter, goes
};

// Test effects with three parameters and a TestEditor; the size record of the
// next editor can be set beforehand.
inline ERect& nextEditorRect()
{
    static ERect size{0, 0, 200, 300};
    return size;
}
inline AudioEffect* createEffectWithEditor(audioMasterCallback audioMaster)
{
    AudioEffect* effect = createTestEffect(audioMaster);
    new TestEditor(effect, nextEditorRect()); // registers with the effect, which owns it
    return effect;
}

inline WrapPtr makeWrapWithEditor(TestEditor** editor = nullptr, TestEffect** effect = nullptr,
                                  ERect size = {0, 0, 200, 300})
{
    TestEffectConfig config;
    config.numParams = 3;
    nextTestEffect() = config;
    nextEditorRect() = size;
    WrapPtr wrap(new WrapProbe(createEffectWithEditor));
    if (effect)
        *effect = lastTestEffect();
    if (editor)
        *editor = static_cast<TestEditor*>(lastTestEffect()->getEditor());
    return wrap;
}

struct ViewRelease
{
    void operator()(Steinberg::IPlugView* view) const
    {
        if (view)
            view->release();
    }
};
using ViewPtr = std::unique_ptr<Steinberg::IPlugView, ViewRelease>;
