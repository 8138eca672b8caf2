#include "aeffguieditor.h"

AEffGUIEditor::AEffGUIEditor(void* effect) : AEffEditor(static_cast<AudioEffect*>(effect))
{
    if (this->effect)
        this->effect->setEditor(this);
}

AEffGUIEditor::~AEffGUIEditor() = default;
