#include "aeffguieditor.h"

#include "cframe.h"
#include "runloop.h"

namespace {

// The host hears of edits, automation and size requests that the controls make while
// the kit is held only once the kit is let go (see RunLoop): a host holds locks of
// its own while it calls the plug-in from other threads. Each effect's calls go in the
// order they were made; the effect's keeper keeps it alive until each call was made.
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
        AudioEffect::HostCallKeeper* keeper = effect->getHostCallKeeper();
        if (keeper)
            keeper->keep();
        std::function<void()> done;
        if (keeper)
            done = [keeper] { keeper->letGo(); };
        loop.callOutside(
            effect, [=] { master(record, opcode, index, value, nullptr, opt); }, std::move(done));
        return true;
    }
    void drop(AudioEffect* effect) override { VSTGUI::RunLoop::get().dropOutsideCalls(effect); }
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
