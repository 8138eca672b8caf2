// Base class of a VST 2.4 effect: owns the AEffect record a host talks to and
// turns the dispatcher's opcodes into virtual calls.
//
// Threads. A host calls each member from one of these, named per section:
// - the main thread: creation, set-up, names and texts, programs, chunks (the
//   state), capabilities. The thread that creates the effect is the main one.
// - the audio thread: processReplacing, processDoubleReplacing and the events
//   of a block; nothing called there may allocate, lock or make a system call.
// - the editor's (GUI) thread: the editor's calls and the edits it reports
//   (setParameterAutomated, beginEdit, endEdit). A host may run its editor on
//   another thread than the one that created the effect.
// setParameter and getParameter come from any of them (host automation on the
// audio thread, a restored state on the main thread, the editor's edits), so
// the values they touch are single numbers read and written whole.
// The dispatcher runs each opcode on the thread that the opcode's member names.
#pragma once

#include "AEffEditor.h"
#include "aeffect.h"

#include <atomic>

class AudioEffect
{
public:
    // --- main thread ---
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    // Deletes the registered editor.
    virtual ~AudioEffect();

    // --- the thread of each opcode's member ---
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                 float opt);

    // --- main thread, never while a block is processed ---
    // A VST 3 host's adapter also restarts the effect (suspend, resume) on the
    // audio thread, between two blocks, when the host's sample rate changes.
    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}

    // --- any thread: the audio thread, the main thread, the editor's thread ---
    virtual void setParameter(VstInt32 /*index*/, float /*value*/) {}
    virtual float getParameter(VstInt32 /*index*/) { return 0.f; }

    // --- editor's thread ---
    // Sets the value, then tells the host that the user changed it.
    virtual void setParameterAutomated(VstInt32 index, float value);

    // --- main thread: parameter texts, programs and chunks ---
    // The texts may be asked while the audio thread processes.
    virtual void getParameterLabel(VstInt32 /*index*/, char* label) { *label = 0; }
    virtual void getParameterDisplay(VstInt32 /*index*/, char* text) { *text = 0; }
    virtual void getParameterName(VstInt32 /*index*/, char* text) { *text = 0; }

    virtual VstInt32 getProgram() { return curProgram; }
    virtual void setProgram(VstInt32 program) { curProgram = program; }
    virtual void setProgramName(char* /*name*/) {}
    virtual void getProgramName(char* name) { *name = 0; }
    virtual VstInt32 getChunk(void** /*data*/, bool /*isPreset*/ = false) { return 0; }
    virtual VstInt32 setChunk(void* /*data*/, VstInt32 /*byteSize*/, bool /*isPreset*/ = false)
    {
        return 0;
    }

    // --- main thread, while suspended (the audio thread for a VST 3 host's new rate) ---
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(VstInt32 size) { blockSize = size; }

    // --- audio thread: no allocation, no lock, no system call ---
    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
    virtual void processDoubleReplacing(double** /*inputs*/, double** /*outputs*/,
                                        VstInt32 /*sampleFrames*/)
    {
    }

    // --- host callback helpers: main thread ---
    virtual VstInt32 getMasterVersion();
    virtual VstInt32 getCurrentUniqueId();
    virtual void masterIdle();
    // --- host callback helpers: editor's thread, around each edit gesture ---
    virtual bool beginEdit(VstInt32 index);
    virtual bool endEdit(VstInt32 index);

    // Host calls that need no answer (automation, edit gestures, size requests, idle)
    // may be held back by whoever must not call the host at that moment, such as a GUI
    // kit that holds a lock of its own while the host, holding its own locks, calls in
    // from another thread; they are then sent later on the same thread.
    class HostCallQueue
    {
    public:
        virtual ~HostCallQueue() = default;
        // True when it took the call, which then answers 0. Any thread, the audio
        // thread included: it must neither lock nor allocate unless it takes the call.
        virtual bool hold(AudioEffect* effect, audioMasterCallback master, VstInt32 opcode,
                          VstInt32 index, VstIntPtr value, float opt) = 0;
        // The calls of the effect still held are dropped; one under way goes on.
        virtual void drop(AudioEffect* effect) = 0;
        // The effect goes: the calls of it still held are dropped, and one under way on
        // another thread has ended when this returns.
        virtual void forget(AudioEffect* effect) = 0;
    };
    // One queue for every effect of the process; null sends every call at once.
    static void setHostCallQueue(HostCallQueue* queue);

    // Whoever owns the effect and counts references on itself (an adapter that a host
    // may release at any moment) keeps itself, and so the effect, alive while a call
    // that the effect made to the host is held back or under way: keep() when the call
    // is held, letGo() once it was made or dropped, possibly on another thread.
    class HostCallKeeper
    {
    public:
        virtual ~HostCallKeeper() = default;
        virtual void keep() = 0;
        virtual void letGo() = 0;
    };
    // --- main thread, before any call to the host is held ---
    void setHostCallKeeper(HostCallKeeper* keeper) { hostCallKeeper = keeper; }
    HostCallKeeper* getHostCallKeeper() const { return hostCallKeeper; }

    // The calls held back so far are dropped (a host that is closing the plug-in hears
    // no more of them); later ones go as usual.
    void dropHeldHostCalls();
    // No call of the effect reaches the host from now on, and one under way on another
    // thread has ended when this returns. The destructor calls it before the editor
    // goes, so an edit cut off by the destruction is dropped.
    void endHostCalls();

    // --- main thread: the constructor sets up the AEffect record ---
    virtual void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
    // Also later, from a host's thread while blocks run: written whole, relaxed.
    virtual void setNumInputs(VstInt32 inputs)
    {
        __atomic_store_n(&cEffect.numInputs, inputs, __ATOMIC_RELAXED);
    }
    virtual void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
    virtual void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    virtual void canDoubleReplacing(bool state = true)
    {
        setFlag(effFlagsCanDoubleReplacing, state);
    }
    virtual void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
    virtual void setInitialDelay(VstInt32 delay) { cEffect.initialDelay = delay; }

    // --- main thread: the constructor registers the editor ---
    // Registers the editor (the effect then owns it) and flags the record.
    virtual void setEditor(AEffEditor* newEditor);
    // --- main thread and editor's thread ---
    virtual AEffEditor* getEditor() { return editor; }

    // --- any thread: fields the main thread sets while no block is processed ---
    float getSampleRate() const { return sampleRate; }
    // The input count as setNumInputs last left it, read whole (relaxed): the
    // AEffect record must keep its plain layout, so the field cannot be an atomic.
    VstInt32 getNumInputs() const
    {
        return __atomic_load_n(&cEffect.numInputs, __ATOMIC_RELAXED);
    }
    VstInt32 getBlockSize() const { return blockSize; }
    AEffect* getAeffect() { return &cEffect; }
    audioMasterCallback getAudioMaster() const { return audioMaster; }

protected:
    void setFlag(VstInt32 flag, bool state);
    // Runs on the calling thread; the host callback must answer there, unless the
    // call needs no answer and the host call queue holds it back.
    VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.f);

    float sampleRate = 44100.f;
    AEffEditor* editor = nullptr;
    audioMasterCallback audioMaster;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 curProgram = 0;
    VstInt32 blockSize = 1024;
    AEffect cEffect;

private:
    HostCallKeeper* hostCallKeeper = nullptr;
    std::atomic<bool> hostCallsEnded{false};

    // The functions a host finds in the AEffect record; they reach the object through `object`.
    static VstIntPtr dispatchEffectClass(AEffect* e, VstInt32 opcode, VstInt32 index,
                                         VstIntPtr value, void* ptr, float opt);
    static float getParameterClass(AEffect* e, VstInt32 index);
    static void setParameterClass(AEffect* e, VstInt32 index, float value);
    static void processClass(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames);
    static void processReplacingClass(AEffect* e, float** inputs, float** outputs,
                                      VstInt32 sampleFrames);
    static void processDoubleReplacingClass(AEffect* e, double** inputs, double** outputs,
                                            VstInt32 sampleFrames);
};

// The plug-in's own effect: defined once by the plug-in, used by the entry
// points that present it to hosts. The result is resumed and owned by the caller.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster);
