#pragma once

#include "AEffEditor.h"
#include "AudioEffect.h"
#include "vstguieditorinterface.h"

// Binding of a GUI-kit editor to the VST 2.4 editor interface: the host opens, closes
// and idles it through the effect; keys go to the frame; edit gestures of the
// controls go to the effect and so to the host. Idle and keys take the kit (see
// RunLoop); an editor's open and close take it too. What the effect tells the host
// while the kit is held (edits, automation, size requests) reaches the host once the
// kit is let go, on a thread that drives the editor and in the order they were made.
class AEffGUIEditor : public AEffEditor, public VSTGUI::VSTGUIEditorInterface
{
public:
    // Registers the editor with the effect, which then owns it.
    explicit AEffGUIEditor(void* effect);
    ~AEffGUIEditor() override;

    // Hands out `rect`.
    bool getRect(ERect** ppRect) override;
    bool open(void* ptr) override;
    void close() override;
    // Idles the frame, unless the host is being idled from inside doIdleStuff.
    void idle() override;
    // Handled when the frame answers more than 0.
    bool onKeyDown(VstKeyCode& keyCode) override;
    bool onKeyUp(VstKeyCode& keyCode) override;

    // VSTGUIEditorInterface
    void beginEdit(int32_t index) override;
    void endEdit(int32_t index) override;
    // Lets the host idle (masterIdle); the frame is not idled meanwhile.
    void doIdleStuff() override;

    // Every parameter value the effect receives, on whichever thread it arrives.
    virtual void setParameter(VstInt32 /*index*/, float /*value*/) {}

    AudioEffect* getEffect() override { return effect; }

    // What the kit's run loop knows the editor by: its timers and its window's events
    // run only in a turn for this owner (see RunLoop).
    const void* loopOwner() const
    {
        return static_cast<const VSTGUI::VSTGUIEditorInterface*>(this);
    }

protected:
    ERect rect{0, 0, 0, 0};
    bool inIdleStuff = false;
};
