#include "aeffguieditor.h"

#include "cframe.h"
#include "runloop.h"

AEffGUIEditor::AEffGUIEditor(void* effect) : AEffEditor(static_cast<AudioEffect*>(effect))
{
    if (this->effect)
        this->effect->setEditor(this);
}

AEffGUIEditor::~AEffGUIEditor() = default;

bool AEffGUIEditor::getRect(ERect** ppRect)
{
    if (!ppRect)
        return false;
    *ppRect = &rect;
    return true;
}

bool AEffGUIEditor::open(void* ptr)
{
    return AEffEditor::open(ptr);
}

void AEffGUIEditor::close()
{
    AEffEditor::close();
}

void AEffGUIEditor::idle()
{
    VSTGUI::KitLock hold;
    if (inIdleStuff)
        return;
    AEffEditor::idle();
    if (frame)
        frame->idle();
}

bool AEffGUIEditor::onKeyDown(VstKeyCode& keyCode)
{
    VSTGUI::KitLock hold;
    return frame ? frame->onKeyDown(keyCode) > 0 : false;
}

bool AEffGUIEditor::onKeyUp(VstKeyCode& keyCode)
{
    VSTGUI::KitLock hold;
    return frame ? frame->onKeyUp(keyCode) > 0 : false;
}

void AEffGUIEditor::beginEdit(int32_t index)
{
    if (effect)
        effect->beginEdit(index);
}

void AEffGUIEditor::endEdit(int32_t index)
{
    if (effect)
        effect->endEdit(index);
}

void AEffGUIEditor::doIdleStuff()
{
    inIdleStuff = true;
    if (effect)
        effect->masterIdle();
    inIdleStuff = false;
}
