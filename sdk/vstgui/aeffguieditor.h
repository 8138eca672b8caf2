#pragma once

#include "AEffEditor.h"
#include "AudioEffect.h"

// Binding of a GUI-kit editor to the VST 2.4 editor interface.
class AEffGUIEditor : public AEffEditor
{
public:
    explicit AEffGUIEditor(void* effect);
    ~AEffGUIEditor() override;

    // Every parameter value the effect receives, on whichever thread it arrives.
    virtual void setParameter(VstInt32 /*index*/, float /*value*/) {}
};
