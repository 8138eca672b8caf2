#include "CorlinEdit.h"

#include "ZrEditor.h"

#include <cmath>

CorlinEdit::CorlinEdit(audioMasterCallback audioMaster) : Corlin(audioMaster)
{
}

CorlinEdit::~CorlinEdit() = default;

void CorlinEdit::setParameter(VstInt32 index, float value)
{
    Corlin::setParameter(index, value);
    // The effect leaves a value that is not finite out; the knobs keep theirs too.
    if (editor && std::isfinite(value))
        static_cast<AEffGUIEditor*>(editor)->setParameter(index, value);
}

VstInt32 CorlinEdit::getNumMidiInputChannels()
{
    return 0;
}

bool CorlinEdit::getEffectName(char* name)
{
    return Corlin::getEffectName(name);
}

bool CorlinEdit::getProductString(char* text)
{
    return Corlin::getProductString(text);
}

VstInt32 CorlinEdit::getVendorVersion()
{
    return 1006;
}

AudioEffect* createEffectInstance(audioMasterCallback audioMaster)
{
    CorlinEdit* effect = new CorlinEdit(audioMaster);
    // Registers itself as the effect's editor for the effect's whole life.
    new ZrEditor(effect);
    effect->resume();
    return effect;
}
