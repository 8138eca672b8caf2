// The VST 2.x extensions of the effect base: events, capabilities, names,
// vendor-specific calls and the host queries that go with them. The threads
// are those of AudioEffect.h, named per section.
#pragma once

#include "AudioEffect.h"

class AudioEffectX : public AudioEffect
{
public:
    // --- main thread ---
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
        : AudioEffect(audioMaster, numPrograms, numParams)
    {
    }

    // --- the thread of each opcode's member ---
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                         float opt) override;

    // --- audio thread: a block's events, just before its processReplacing ---
    virtual VstInt32 processEvents(VstEvents* /*events*/) { return 0; }

    // --- main thread: parameters and programs ---
    virtual bool canParameterBeAutomated(VstInt32 /*index*/) { return true; }
    virtual bool string2parameter(VstInt32 /*index*/, char* /*text*/) { return false; }
    virtual bool getProgramNameIndexed(VstInt32 /*category*/, VstInt32 /*index*/, char* /*text*/)
    {
        return false;
    }
    virtual bool beginSetProgram() { return false; }
    virtual bool endSetProgram() { return false; }

    // --- main thread: pins and processing set-up, never while a block is processed ---
    virtual bool getInputProperties(VstInt32 /*index*/, VstPinProperties* /*properties*/)
    {
        return false;
    }
    virtual bool getOutputProperties(VstInt32 /*index*/, VstPinProperties* /*properties*/)
    {
        return false;
    }
    virtual bool setBypass(bool /*onOff*/) { return false; }
    virtual bool setProcessPrecision(VstInt32 precision)
    {
        return precision == kVstProcessPrecision32;
    }
    // Samples of tail after the input stops; 1 means "no tail" to a VST 2.4 host.
    virtual VstInt32 getGetTailSize() { return 1; }
    virtual VstInt32 startProcess() { return 0; }
    virtual VstInt32 stopProcess() { return 0; }

    // --- main thread: identity and capabilities ---
    // vendorSpecific also carries a VST 3 host's value texts, on the main thread
    // while the audio thread processes.
    virtual VstPlugCategory getPlugCategory() { return kPlugCategUnknown; }
    virtual bool getEffectName(char* /*name*/) { return false; }
    virtual bool getVendorString(char* /*text*/) { return false; }
    virtual bool getProductString(char* /*text*/) { return false; }
    virtual VstInt32 getVendorVersion() { return 0; }
    virtual VstIntPtr vendorSpecific(VstInt32 /*index*/, VstIntPtr /*value*/, void* /*ptr*/,
                                     float /*opt*/)
    {
        return 0;
    }
    virtual VstInt32 canDo(char* /*text*/) { return 0; }
    virtual VstInt32 getVstVersion() { return kVstVersion; }
    virtual VstInt32 getNumMidiInputChannels() { return 0; }
    virtual VstInt32 getNumMidiOutputChannels() { return 0; }

    // --- host queries, each on the thread named ---
    // Audio thread, from within processReplacing or processEvents; the record
    // belongs to the host and is valid for the block.
    virtual VstTimeInfo* getTimeInfo(VstInt32 filter);
    // Audio thread: a VST 3 host's adapter copies the MIDI events into a ring
    // with one producer, so send only from the effect's processing.
    virtual bool sendVstEventsToHost(VstEvents* events);
    virtual bool ioChanged();                                  // main thread
    virtual bool sizeWindow(VstInt32 width, VstInt32 height); // editor's thread
    virtual bool updateDisplay();                              // main thread
    virtual VstInt32 getCurrentProcessLevel();                 // any thread
    // Main thread
    virtual bool getHostVendorString(char* text);
    virtual bool getHostProductString(char* text);
    virtual VstInt32 getHostVendorVersion();
    virtual VstInt32 canHostDo(char* text);
};
