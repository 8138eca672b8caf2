#pragma once

#include "aeffguieditor.h"
#include "icontrollistener.h"
#include "vstguibase.h"

#include <atomic>
#include <thread>

namespace VSTGUI {
class CBitmap;
class CControl;
class CKickButton;
class COnOffButton;
class CTextLabel;
class CVSTGUITimer;
} // namespace VSTGUI

namespace Mothwick {
namespace Utility {
class CExpMapper;
}
} // namespace Mothwick

class FvxCKnob;
class RangedCKnob;

// The effect's editor: background, cutoff read-out, zone light, an invisible button
// to the vendor's web page, the main knob and the drive and resonance knobs.
//
// Threads: the main thread is whichever thread holds the kit (see RunLoop); open,
// close and idle take it, so a host may open, idle and close from any thread, one
// at a time. setParameter may come on any thread and never waits: on the thread
// that opened the editor, while no other thread turns the kit, it takes the kit and
// shows the value at once; any other value from a thread that does not hold the kit
// waits in per-knob atomics until the next idle applies it. The controls are never
// touched without the kit.
class ZrEditor : public AEffGUIEditor, public VSTGUI::IControlListener, public VSTGUI::CBaseObject
{
public:
    explicit ZrEditor(void* effect);
    // Closes a frame that is still open.
    ~ZrEditor() override;

    // Builds the frame and its controls inside `parent` (an X11 window id, or null for
    // an offscreen frame) and takes the bitmaps. Opening an open editor first closes
    // the old frame. False, with the editor closed, when the frame gets no window (see
    // CFrame::isOpen).
    bool open(void* parent) override;
    void close() override;
    // Follows the main knob with the read-out and the zone light; idles the frame.
    void idle() override;
    // Any thread: shows the value on the knob of that index (0, 1, 2) while open.
    void setParameter(VstInt32 index, float value) override;
    void valueChanged(VSTGUI::CControl* control) override;
    VSTGUI::CMessageResult notify(VSTGUI::CBaseObject* sender,
                                  VSTGUI::IdStringPtr message) override;
    // The idle timer's hook.
    virtual void MyIdle();

    static const char* const kWebPageAddress;

    // How the web page is opened. Tests put a counter here instead of a browser;
    // returns the opener it replaces. Main thread.
    using WebPageOpener = void (*)(const char* address);
    static WebPageOpener setWebPageOpener(WebPageOpener opener);
    // The default: runs xdg-open with the address as its only argument, without a
    // shell, and does not wait for it.
    static void openWithXdgOpen(const char* address);

protected:
    static constexpr int kNumKnobs = 3;

    VSTGUI::CControl* knobForIndex(VstInt32 index) const;
    // Main thread, while open: the latest value handed over for each knob.
    void applyHandedValues();
    // Main thread: forgets what other threads handed over.
    void discardHandedValues();

    // Held from open to close only.
    VSTGUI::CBitmap* backgroundBitmap = nullptr;
    VSTGUI::CBitmap* zoneLedBitmap = nullptr;
    VSTGUI::CBitmap* knobStripBitmap = nullptr;
    VSTGUI::CVSTGUITimer* idleTimer = nullptr;
    bool editorOpen = false;
    VSTGUI::CTextLabel* cutoffLabel = nullptr;
    FvxCKnob* mainKnob = nullptr;
    VSTGUI::COnOffButton* zoneLed = nullptr;
    VSTGUI::CKickButton* webButton = nullptr;
    RangedCKnob* resoKnob = nullptr;
    RangedCKnob* driveKnob = nullptr;
    float lastKnobValue = -1.f;
    Mothwick::Utility::CExpMapper* lowMapper = nullptr;
    Mothwick::Utility::CExpMapper* highMapper = nullptr;

    // Written by any thread, read on the main thread: the value is stored first, then
    // the flag is raised with release order, so the main thread that takes the flag
    // (acquire) reads that value or a later one.
    std::atomic<float> handedValues[kNumKnobs] = {};
    std::atomic<bool> handedPending[kNumKnobs] = {};
    // The thread that opened the editor, while it is open.
    std::atomic<std::thread::id> openThread{};
};
