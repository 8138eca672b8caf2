#include "aeffguieditor.h"

#include "cframe.h"
#include "runloop.h"

namespace {

// The host hears of edits, automation and size requests that the controls make while
// the kit is held only once the kit is let go (see RunLoop): a host holds locks of
// its own while it calls the plug-in from other threads.
class KitHostCalls final : public AudioEffect::HostCallQueue
{
public:
    bool hold(AudioEffect* effect, audioMasterCallback master, VstInt32 opcode, VstInt32 index,
              VstIntPtr value, float opt) override
    {
        VSTGUI::RunLoop& loop = VSTGUI::RunLoop::get();
        if (!loop.isMainThread())
            return false;
        AEffect* record = effect->getAeffect();
        loop.callOutside(effect, [=] { master(record, opcode, index, value, nullptr, opt); });
        return true;
    }
    void forget(AudioEffect* effect) override { VSTGUI::RunLoop::get().forgetOutsideCalls(effect); }
};

} // namespace

AEffGUIEditor::AEffGUIEditor(void* effect) : AEffEditor(static_cast<AudioEffect*>(effect))
{
    // Never destroyed: an effect that a host leaves until the process ends still
    // finds it.
    static KitHostCalls* const kitHostCalls = new KitHostCalls;
    AudioEffect::setHostCallQueue(kitHostCalls);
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
