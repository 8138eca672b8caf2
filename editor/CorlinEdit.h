#pragma once

#include "Corlin.h"

// The effect as the system creates it: the filter with its editor attached.
// Every parameter value that reaches the effect is handed on to the editor.
class CorlinEdit : public Corlin
{
public:
    explicit CorlinEdit(audioMasterCallback audioMaster);
    ~CorlinEdit() override;

    void setParameter(VstInt32 index, float value) override;
    VstInt32 getNumMidiInputChannels() override;
    bool getEffectName(char* name) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;
};
