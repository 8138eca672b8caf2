// Editor interface of a VST 2.4 effect: what the effect's dispatcher forwards
// for the effEdit* opcodes.
//
// Threads. The effect's constructor makes the editor on the main thread. Every
// other call comes on a host's editor thread, which need not be the thread that
// created the effect: open, idle, the keys, the wheel and close, one at a time.
// The editor's own timers run on whichever thread turns the GUI kit's loop.
#pragma once

#include "aeffect.h"

class AudioEffect;

class AEffEditor
{
public:
    // --- main thread: made and deleted with the effect ---
    explicit AEffEditor(AudioEffect* effect = nullptr) : effect(effect) {}
    virtual ~AEffEditor() = default;

    // --- editor's (GUI) thread ---

    virtual bool getRect(ERect** rect)
    {
        *rect = nullptr;
        return false;
    }
    virtual bool open(void* ptr)
    {
        systemWindow = ptr;
        return false;
    }
    virtual void close() { systemWindow = nullptr; }
    virtual bool isOpen() { return systemWindow != nullptr; }
    virtual void idle() {}
    virtual bool onKeyDown(VstKeyCode& /*keyCode*/) { return false; }
    virtual bool onKeyUp(VstKeyCode& /*keyCode*/) { return false; }
    virtual bool onWheel(float /*distance*/) { return false; }
    virtual bool setKnobMode(VstInt32 /*mode*/) { return false; }

    // --- any thread: fixed when the editor is made ---
    virtual AudioEffect* getEffect() { return effect; }

protected:
    AudioEffect* effect;
    void* systemWindow = nullptr;
};
