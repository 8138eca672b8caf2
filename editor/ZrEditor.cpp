#include "ZrEditor.h"

#include "CExpMapper.h"
#include "FvxCKnob.h"
#include "Identity.h"
#include "RangedCKnob.h"
#include "Zones.h"
#include "vstgui.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

using namespace VSTGUI;

namespace {

constexpr int32_t kBackgroundId = 128;
constexpr int32_t kZoneLedId = 129;
constexpr int32_t kKnobStripId = 131;
constexpr int32_t kKnobStripFrames = 201;

// The editor's places are fixed; the bitmaps are drawn into them, and a bitmap that
// is missing leaves its place plain. A host sizes its window from the editor before
// any bitmap is loaded.
constexpr CCoord kEditorWidth = 340;
constexpr CCoord kEditorHeight = 300;
constexpr CCoord kZoneLedSize = 14;   // one of the light's two pictures
constexpr CCoord kSmallKnobSize = 60; // one frame of the film strip

constexpr int32_t kMainKnobTag = 0;
constexpr int32_t kDriveKnobTag = 1;
constexpr int32_t kResoKnobTag = 2;
constexpr int32_t kZoneLedTag = 5;
constexpr int32_t kWebButtonTag = 7;

// Idle timer periods: until the first open, while open, after a close.
constexpr uint32_t kCreatedPeriod = 50;
constexpr uint32_t kOpenPeriod = 15;
constexpr uint32_t kClosedPeriod = 150;

ZrEditor::WebPageOpener webPageOpener = &ZrEditor::openWithXdgOpen;

} // namespace

const char* const ZrEditor::kWebPageAddress = kVendorWebAddress;

ZrEditor::WebPageOpener ZrEditor::setWebPageOpener(WebPageOpener opener)
{
    const WebPageOpener previous = webPageOpener;
    webPageOpener = opener;
    return previous;
}

void ZrEditor::openWithXdgOpen(const char* address)
{
    if (!address)
        return;
    // An argument vector, no shell: the address reaches xdg-open as one argument,
    // whatever characters it holds.
    std::string program = "xdg-open";
    std::string argument = address;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return;
    // Reap the child without holding up the user interface.
    try
    {
        std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    }
    catch (...)
    {
    }
}

ZrEditor::ZrEditor(void* effect) : AEffGUIEditor(effect)
{
    editorOpen = false;
    lastKnobValue = -1.f;
    lowMapper = new Mothwick::Utility::CExpMapper(kMapperMinimum, kLowMaximum, kMapperInitial);
    highMapper = new Mothwick::Utility::CExpMapper(kMapperMinimum, kHighMaximum, kMapperInitial);
    rect.top = 0;
    rect.left = 0;
    rect.bottom = static_cast<VstInt16>(kEditorHeight);
    rect.right = static_cast<VstInt16>(kEditorWidth);
    // Fired only when a host drives this editor (see RunLoop).
    idleTimer = new CVSTGUITimer(this, kCreatedPeriod, false, loopOwner());
    idleTimer->start();
}

ZrEditor::~ZrEditor()
{
    // Some hosts destroy the effect on another thread: once stop returns, the timer
    // neither fires nor runs on the kit's thread any more.
    idleTimer->stop();
    // Hosts close the editor before they destroy the effect; one that does not would
    // leave controls that report to a deleted editor.
    if (frame)
        close();
    idleTimer->forget();
    idleTimer = nullptr;
    delete lowMapper;
    lowMapper = nullptr;
    delete highMapper;
    highMapper = nullptr;
}

bool ZrEditor::open(void* parent)
{
    // The frame's window may be read and drawn as soon as it exists: the controls are
    // built before another thread may turn the kit.
    KitLock hold;
    if (frame)
        close();
    CFrame* newFrame = new CFrame(CRect(0, 0, kEditorWidth, kEditorHeight), parent, this);
    // No window (bad parent, no display): the host hears of it and its window stays
    // as it was.
    if (!newFrame->isOpen())
    {
        newFrame->forget();
        return false;
    }
    AEffGUIEditor::open(parent);
    // What other threads handed over so far is already in the effect's values,
    // which the controls start from.
    discardHandedValues();

    // Decoded only while some editor is open, and shared by every open editor of
    // the process: an effect without an open editor holds no pixels.
    backgroundBitmap = new CBitmap(CResourceDescription(kBackgroundId));
    zoneLedBitmap = new CBitmap(CResourceDescription(kZoneLedId));
    knobStripBitmap = new CBitmap(CResourceDescription(kKnobStripId));
    newFrame->setBackground(backgroundBitmap);

    lastKnobValue = -1.f;

    cutoffLabel = new CTextLabel(CRect(138, 12, 206, 36), nullptr, nullptr, kNoFrame);
    cutoffLabel->setFont(gNormalFont);
    cutoffLabel->setBackColor(kTransparentCColor);
    cutoffLabel->setHoriAlign(kCenterText);
    char text[256] = {};
    effect->getParameterDisplay(0, text);
    cutoffLabel->setText(text);
    newFrame->addView(cutoffLabel);

    // No bitmap: an invisible area in the top right corner.
    webButton = new CKickButton(CRect(kEditorWidth - 102, 0, kEditorWidth, 66), this,
                                kWebButtonTag, 64, nullptr, CPoint(0, 0));
    newFrame->addView(webButton);

    zoneLed = new COnOffButton(CRect(114, 162, 114 + kZoneLedSize, 162 + kZoneLedSize), this,
                               kZoneLedTag, zoneLedBitmap);
    zoneLed->setMouseEnabled(false);
    const float knob = effect->getParameter(0);
    zoneLed->setValue(knob <= kLowZoneEnd || knob >= kHighZoneStart ? 1.f : 0.f);
    newFrame->addView(zoneLed);

    mainKnob = new FvxCKnob(CRect(80, 36, 262, 218), this, kMainKnobTag, nullptr, nullptr,
                            CPoint(0, 0), 0);
    mainKnob->setValue(knob);
    mainKnob->setDefaultValue(0.5f);
    mainKnob->setZoomFactor(400.f);
    newFrame->addView(mainKnob);

    // The drive and resonance knobs differ in place, tag and default value.
    auto smallKnob = [&](CCoord left, int32_t tag, float defaultValue) {
        auto* small = new RangedCKnob(CRect(left, 216, left + kSmallKnobSize, 216 + kSmallKnobSize),
                                      this, tag, kKnobStripFrames, kSmallKnobSize, knobStripBitmap,
                                      CPoint(0, 0));
        small->setValue(effect->getParameter(tag));
        small->setDefaultValue(defaultValue);
        newFrame->addView(small);
        return small;
    };
    resoKnob = smallKnob(252, kResoKnobTag, 0.5f);
    driveKnob = smallKnob(26, kDriveKnobTag, 0.f);

    frame = newFrame;
    editorOpen = true;
    openThread.store(std::this_thread::get_id());
    idleTimer->setFireTime(kOpenPeriod);
    return true;
}

void ZrEditor::close()
{
    KitLock hold;
    idleTimer->setFireTime(kClosedPeriod);
    editorOpen = false;
    openThread.store(std::thread::id{});
    if (frame)
    {
        frame->removeAll(true);
        frame->forget();
        frame = nullptr;
    }
    cutoffLabel = nullptr;
    mainKnob = nullptr;
    zoneLed = nullptr;
    webButton = nullptr;
    resoKnob = nullptr;
    driveKnob = nullptr;
    // The views held their own references; the last editor to close frees the pixels.
    for (CBitmap** bitmap : {&backgroundBitmap, &zoneLedBitmap, &knobStripBitmap})
    {
        if (*bitmap)
            (*bitmap)->forget();
        *bitmap = nullptr;
    }
    AEffGUIEditor::close();
}

void ZrEditor::idle()
{
    // The controls are touched only by the thread that holds the kit.
    KitLock hold;
    if (!frame || !editorOpen)
        return;
    applyHandedValues();

    const float v = mainKnob->getValue();
    if (v != lastKnobValue)
    {
        lastKnobValue = v;

        char text[32];
        if (v < kLowZoneEnd)
        {
            const float f = lowMapper->setAndGetValue(v * kZoneScale);
            std::snprintf(text, sizeof(text), "%2i", static_cast<int>(std::roundf(f)));
        }
        else if (v > kHighZoneStart)
        {
            const float f = highMapper->setAndGetValue(v * kZoneScale - kHighZoneOffset);
            std::snprintf(text, sizeof(text), "%2i", static_cast<int>(std::roundf(f)));
        }
        else
        {
            std::strcpy(text, " --- ");
        }
        cutoffLabel->setText(text);

        // The light includes both bounds of the centre zone, the read-out does not.
        const float old = zoneLed->getValue();
        if (old < 0.5f && (v <= kLowZoneEnd || v >= kHighZoneStart))
            zoneLed->setValue(1.f);
        else if (old >= 0.5f && v > kLowZoneEnd && v < kHighZoneStart)
            zoneLed->setValue(0.f);
        // The knob's line takes the colour of its zone.
        if (zoneLed->getValue() != old)
            mainKnob->setDirty(true);
    }

    if (!inIdleStuff)
        frame->idle();
}

CControl* ZrEditor::knobForIndex(VstInt32 index) const
{
    switch (index)
    {
    case 0: return mainKnob;
    case 1: return driveKnob;
    case 2: return resoKnob;
    default: return nullptr;
    }
}

void ZrEditor::setParameter(VstInt32 index, float value)
{
    if (index < 0 || index >= kNumKnobs || std::isnan(value))
        return;
    // On the thread that opened the editor, a value shows at once while no other
    // thread turns the kit. Never waits: a host may process on that thread too.
    bool took = false;
    if (!RunLoop::get().isMainThread() && openThread.load() == std::this_thread::get_id())
        took = RunLoop::get().tryLockKit();
    struct Release
    {
        bool held;
        ~Release()
        {
            if (held)
                RunLoop::get().unlockKit();
        }
    } release{took};
    if (RunLoop::get().isMainThread())
    {
        // Newer than anything still waiting from another thread.
        handedPending[index].store(false, std::memory_order_relaxed);
        if (editorOpen)
            knobForIndex(index)->setValue(value);
        return;
    }
    handedValues[index].store(value, std::memory_order_relaxed);
    handedPending[index].store(true, std::memory_order_release);
}

void ZrEditor::applyHandedValues()
{
    for (VstInt32 i = 0; i < kNumKnobs; ++i)
        if (handedPending[i].exchange(false, std::memory_order_acquire))
            knobForIndex(i)->setValue(handedValues[i].load(std::memory_order_relaxed));
}

void ZrEditor::discardHandedValues()
{
    for (auto& pending : handedPending)
        pending.exchange(false, std::memory_order_acquire);
}

void ZrEditor::valueChanged(CControl* control)
{
    if (!editorOpen || !control)
        return;
    const int32_t tag = control->getTag();
    switch (tag)
    {
    case kMainKnobTag:
    case kDriveKnobTag:
    case kResoKnobTag:
        effect->setParameterAutomated(tag, control->getValue());
        break;
    case kWebButtonTag:
        // The button reports 1 on release, then 0: only the 1 opens the page.
        if (control->getValue() >= 0.5f && webPageOpener)
            webPageOpener(kWebPageAddress);
        break;
    default:
        break;
    }
}

CMessageResult ZrEditor::notify(CBaseObject* /*sender*/, IdStringPtr message)
{
    if (message == CVSTGUITimer::kMsgTimer)
    {
        MyIdle();
        return kMessageNotified;
    }
    return kMessageUnknown;
}

void ZrEditor::MyIdle()
{
    idle();
}
