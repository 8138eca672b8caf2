/*
 * Checks the kit's GUI classes and their VST 2.4 binding against expected behaviour. The areas
 * covered are reference counting, control value ranges and dirty tracking, mouse and key routing
 * in a frame, idle redraws, bitmap loading with shared images, timers, and the editor's dispatcher
 * handling. FrameRig builds a 200 by 100 frame whose editor interface records edits; ProbeView
 * objects added through it write every event into the rig's shared log, so each test compares one
 * ordered list of strings. Timer tests install a hand-moved clock in SetUp and remove it in
 * TearDown. Effect tests route all host calls through HostLog's static callback, which they clear
 * first.
 */
#include "GuiTestSupport.h"
#include "AudioEffectX.h"
#include "RealtimeCheck.h"
#include "vstgui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace VSTGUI;
using GuiTestSupport::framePixel;
using GuiTestSupport::RecordingEditorInterface;

namespace {

// A view that records what reaches it and answers as told.
struct ProbeView : CView
{
    // Holds the log by reference, so the vector must outlive the view; a null destroyed pointer
    // means nobody counts the destruction.
    ProbeView(const CRect& size, std::vector<std::string>& log, std::string name, int* destroyed = nullptr)
        : CView(size), log(log), name(std::move(name)), destroyed(destroyed)
    {
    }
    ~ProbeView() override
    {
        // Counting in the destructor lets a test see the exact moment the last reference was given
        // up, not just that forget was called.
        if (destroyed)
            ++*destroyed;
    }
    // Logs name, event and the x coordinate cut to an int, then answers with downResult so a test
    // can make this view decline the press or refuse the rest of the gesture.
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState&) override
    {
        log.push_back(name + " down " + std::to_string(int(where.x)));
        return downResult;
    }
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState&) override
    {
        log.push_back(name + " moved " + std::to_string(int(where.x)));
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState&) override
    {
        log.push_back(name + " up " + std::to_string(int(where.x)));
        return kMouseEventHandled;
    }
    // The character is logged as its number, so 'k' appears as 107. Answering -1 when takesKeys is
    // off lets the frame report the key as unused.
    int32_t onKeyDown(VstKeyCode& key) override
    {
        log.push_back(name + " key " + std::to_string(key.character));
        return takesKeys ? 1 : -1;
    }
    // Counts before drawing normally, so IdleRedrawsDirtyViews can tell which views an idle
    // actually redrew.
    void draw(CDrawContext* context) override
    {
        ++draws;
        CView::draw(context);
    }

    std::vector<std::string>& log;
    std::string name;
    int* destroyed;
    // Handled by default; only tests that change it see a press refused or cut short.
    CMouseEventResult downResult = kMouseEventHandled;
    bool takesKeys = true;
    int draws = 0;
};

// A 200 by 100 frame with no parent window, whose editor interface records begin and end edits.
// The rig forgets the frame's creation reference in its destructor body, which runs while log and
// destroyed are still alive, so views destroyed then can still write to them.
struct FrameRig
{
    // editor is declared before frame, so it is already constructed when the frame constructor
    // receives its address.
    FrameRig() : frame(new CFrame(CRect(0, 0, 200, 100), nullptr, &editor)) {}
    ~FrameRig() { frame->forget(); }
    ProbeView* add(const CRect& r, const std::string& name)
    {
        // Every view shares the rig's log and destruction counter, so the order across views is
        // kept in one list.
        auto* v = new ProbeView(r, log, name, &destroyed);
        frame->addView(v);
        return v;
    }
    // All pointer events land at y 50, inside every view the tests add, so only x decides which
    // view is hit. Buttons default to the left button alone.
    CMouseEventResult down(double x, int32_t buttons = kLButton)
    {
        CPoint p(x, 50);
        return frame->onMouseDown(p, CButtonState(buttons));
    }
    CMouseEventResult moved(double x)
    {
        CPoint p(x, 50);
        return frame->onMouseMoved(p, CButtonState(kLButton));
    }
    CMouseEventResult up(double x)
    {
        CPoint p(x, 50);
        return frame->onMouseUp(p, CButtonState(kLButton));
    }

    RecordingEditorInterface editor;
    CFrame* frame;
    std::vector<std::string> log;
    int destroyed = 0;
};

using Log = std::vector<std::string>;

// A new object starts at one reference. remember raises it to two, the first forget only lowers
// it, and the second forget destroys the view.
TEST(CBaseObject, CountsReferencesAndDeletesAtZero)
{
    int destroyed = 0;
    Log log;
    auto* view = new ProbeView(CRect(), log, "v", &destroyed);
    EXPECT_EQ(view->getNbReference(), 1);
    view->remember();
    EXPECT_EQ(view->getNbReference(), 2);
    view->forget();
    EXPECT_EQ(destroyed, 0);
    view->forget();
    EXPECT_EQ(destroyed, 1);
}

// Defaults are range 0 to 1, default value 0.5, wheel step 0.1 and tag 0. setValue clamps to the
// range. With range 10 to 20, normalised 0.25 gives 10 + 0.25 × 10 = 12.5, and normalised values
// of 7 or -7 clamp to 20 and 10.
TEST(CControl, LimitsAndNormalisesItsValue)
{
    CControl c(CRect(0, 0, 10, 10));
    EXPECT_EQ(c.getMin(), 0.f);
    EXPECT_EQ(c.getMax(), 1.f);
    EXPECT_EQ(c.getDefaultValue(), 0.5f);
    EXPECT_EQ(c.getWheelInc(), 0.1f);
    EXPECT_EQ(c.getTag(), 0);
    c.setValue(1.5f);
    EXPECT_EQ(c.getValue(), 1.f);
    c.setValue(-2.f);
    EXPECT_EQ(c.getValue(), 0.f);
    c.setMin(10.f);
    c.setMax(20.f);
    c.setValueNormalized(0.25f);
    EXPECT_EQ(c.getValue(), 12.5f);
    EXPECT_EQ(c.getValueNormalized(), 0.25f);
    c.setValueNormalized(7.f);
    EXPECT_EQ(c.getValue(), 20.f);
    c.setValueNormalized(-7.f);
    EXPECT_EQ(c.getValue(), 10.f);
}

// Dirty means the value differs from the old value, the one last drawn. setDirty(false) copies the
// value into the old value. Setting 0.3 makes it dirty, and returning to 0 makes it clean again.
// setDirty(true) forces the old value to differ.
TEST(CControl, DirtyUntilTheValueIsDrawn)
{
    CControl c(CRect(0, 0, 10, 10));
    EXPECT_TRUE(c.isDirty()) << "never drawn";
    c.setDirty(false);
    EXPECT_FALSE(c.isDirty());
    EXPECT_EQ(c.getOldValue(), c.getValue());
    c.setValue(0.3f);
    EXPECT_TRUE(c.isDirty());
    c.setValue(0.f);
    EXPECT_FALSE(c.isDirty()) << "back to the value last drawn";
    c.setDirty(true);
    EXPECT_TRUE(c.isDirty());
    EXPECT_NE(c.getOldValue(), c.getValue());
}

struct RecordingListener : IControlListener
{
    // std::to_string prints floats with six decimals, which is why the logs expect "value
    // 0.500000".
    void valueChanged(CControl* c) override { log.push_back("value " + std::to_string(c->getValue())); }
    void controlBeginEdit(CControl*) override { log.push_back("listener begin"); }
    void controlEndEdit(CControl*) override { log.push_back("listener end"); }
    Log log;
};

// Only the left button with Control, double click allowed, resets the value to the default 0.5 and
// sends the listener three entries: begin, value, end. An extra modifier, the right button, or a
// missing left button leaves 0.2 and a silent listener.
TEST(CControl, DefaultValueClickNeedsExactlyLeftAndTheModifier)
{
    struct Case
    {
        int32_t buttons;
        bool taken;
    };
    const Case cases[] = {
        {kLButton | kControl, true},
        {kLButton | kControl | kDoubleClick, true},
        {kLButton, false},
        {kLButton | kControl | kShift, false},
        {kLButton | kControl | kAlt, false},
        {kLButton | kControl | kApple, false},
        {kLButton | kRButton | kControl, false},
        {kRButton | kControl, false},
    };
    for (const auto& c : cases)
    {
        // Puts the button mask into any failure message, so a failing row of the table can be
        // identified.
        SCOPED_TRACE(c.buttons);
        RecordingListener listener;
        CControl control(CRect(0, 0, 10, 10), &listener, 4);
        control.setValue(0.2f);
        EXPECT_EQ(control.checkDefaultValue(CButtonState(c.buttons)), c.taken);
        EXPECT_EQ(control.getValue(), c.taken ? 0.5f : 0.2f);
        EXPECT_EQ(listener.log.size(), c.taken ? 3u : 0u);
    }
}

// One default-value click reaches both the listener (begin, value, end) and, through the frame it
// was added to, the editor interface as begin and end edits tagged 7.
TEST(CControl, EditsReachTheListenerAndTheEditorThroughTheFrame)
{
    FrameRig rig;
    RecordingListener listener;
    auto* control = new CControl(CRect(0, 0, 10, 10), &listener, 7);
    rig.frame->addView(control);
    control->setValue(0.2f);
    EXPECT_TRUE(control->checkDefaultValue(CButtonState(kLButton | CControl::kDefaultValueModifier)));
    EXPECT_EQ(listener.log, (Log{"listener begin", "value 0.500000", "listener end"}));
    EXPECT_EQ(rig.editor.events, (Log{"begin 7", "end 7"}));
    EXPECT_EQ(CControl::kZoomModifier, kShift);
    EXPECT_EQ(CControl::kDefaultValueModifier, kControl);
}

// Each button and modifier has its own bit. isLeftButton still holds with Shift and double click,
// but not when another button bit such as kButton5 is set.
TEST(CButtonState, BitValues)
{
    EXPECT_EQ(kLButton, 2);
    EXPECT_EQ(kMButton, 4);
    EXPECT_EQ(kRButton, 8);
    EXPECT_EQ(kShift, 16);
    EXPECT_EQ(kControl, 32);
    EXPECT_EQ(kAlt, 64);
    EXPECT_EQ(kApple, 128);
    EXPECT_EQ(kButton4, 256);
    EXPECT_EQ(kButton5, 512);
    EXPECT_TRUE(CButtonState(kLButton | kShift | kDoubleClick).isLeftButton());
    EXPECT_FALSE(CButtonState(kLButton | kButton5).isLeftButton());
}

// At x 60 both views are hit, and the one added later, "above", is topmost and takes the press.
// Its moves and release follow it even over "below" or outside both views. After the release no
// view owns the mouse, so the last move reaches nobody.
TEST(CFrame, PressGoesToTheTopmostViewAndTheGestureStaysThere)
{
    FrameRig rig;
    rig.add(CRect(0, 0, 100, 100), "below");
    rig.add(CRect(50, 0, 150, 100), "above");
    EXPECT_EQ(rig.down(60), kMouseEventHandled);
    rig.moved(20);  // over "below" only
    rig.moved(190); // outside both
    rig.up(10);
    rig.moved(20); // no gesture: nobody
    EXPECT_EQ(rig.log, (Log{"above down 60", "above moved 20", "above moved 190", "above up 10"}));
    EXPECT_EQ(rig.frame->getMouseDownView(), nullptr);
}

// All three views cover x 10. "declines" is topmost, gets the press and refuses it. "disabled" is
// skipped without being called. "below" takes the press and the release. At x 150 no view is hit,
// so the frame answers not handled.
TEST(CFrame, PressPassesOverViewsThatDoNotTakeIt)
{
    FrameRig rig;
    rig.add(CRect(0, 0, 100, 100), "below");
    auto* disabled = rig.add(CRect(0, 0, 100, 100), "disabled");
    disabled->setMouseEnabled(false);
    auto* declines = rig.add(CRect(0, 0, 100, 100), "declines");
    declines->downResult = kMouseEventNotHandled;
    rig.down(10);
    rig.up(10);
    EXPECT_EQ(rig.log, (Log{"declines down 10", "below down 10", "below up 10"}));
    rig.log.clear();
    EXPECT_EQ(rig.down(150), kMouseEventNotHandled);
    EXPECT_TRUE(rig.log.empty());
}

// The press answer asks for no moves or release, so only the press is logged.
TEST(CFrame, PressThatWantsNoMoreGetsNoMovesOrRelease)
{
    FrameRig rig;
    auto* v = rig.add(CRect(0, 0, 100, 100), "v");
    v->downResult = kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    rig.down(10);
    rig.moved(20);
    rig.up(20);
    EXPECT_EQ(rig.log, (Log{"v down 10"}));
}

// By default and with kDeep, the topmost visible view is found even if it ignores the mouse, so
// "led" wins at 50,50. Adding kMouseEnabled skips it and returns "below". The hidden view is
// skipped at 10,10, and the right edge at x 100 is exclusive.
TEST(CFrame, GetViewAtFindsViewsThatIgnoreTheMouse)
{
    FrameRig rig;
    auto* below = rig.add(CRect(0, 0, 100, 100), "below");
    auto* led = rig.add(CRect(40, 40, 60, 60), "led");
    led->setMouseEnabled(false);
    auto* hidden = rig.add(CRect(0, 0, 20, 20), "hidden");
    hidden->setVisible(false);
    EXPECT_EQ(rig.frame->getViewAt(CPoint(50, 50), GetViewOptions(GetViewOptions::kDeep)), led);
    EXPECT_EQ(rig.frame->getViewAt(CPoint(50, 50)), led);
    EXPECT_EQ(rig.frame->getViewAt(CPoint(50, 50), GetViewOptions(GetViewOptions::kDeep | GetViewOptions::kMouseEnabled)),
              below);
    EXPECT_EQ(rig.frame->getViewAt(CPoint(10, 10), GetViewOptions(GetViewOptions::kDeep)), below);
    EXPECT_EQ(rig.frame->getViewAt(CPoint(150, 50), GetViewOptions(GetViewOptions::kDeep)), nullptr);
    EXPECT_EQ(rig.frame->getViewAt(CPoint(100, 50)), nullptr) << "right edge lies outside";
}

// Without a focused view, keys answer -1. Clicking a view that does not want focus leaves none,
// and clicking b, which wants it, gives b the focus. The frame then returns the view's own answer,
// 1 or -1.
TEST(CFrame, KeysGoToTheFocusedView)
{
    FrameRig rig;
    VstKeyCode key{'k', 0, 0};
    EXPECT_EQ(rig.frame->onKeyDown(key), -1) << "no focus";
    auto* a = rig.add(CRect(0, 0, 50, 100), "a");
    auto* b = rig.add(CRect(50, 0, 100, 100), "b");
    b->setWantsFocus(true);
    rig.down(10); // a does not want the focus
    rig.up(10);
    EXPECT_EQ(rig.frame->getFocusView(), nullptr);
    rig.down(60);
    rig.up(60);
    EXPECT_EQ(rig.frame->getFocusView(), b);
    rig.log.clear();
    EXPECT_EQ(rig.frame->onKeyDown(key), 1);
    b->takesKeys = false;
    EXPECT_EQ(rig.frame->onKeyDown(key), -1);
    EXPECT_EQ(rig.log, (Log{"b key 107", "b key 107"}));
    // Removing the focused view clears the focus, so later keys answer -1 and never reach b.
    rig.frame->removeView(b);
    EXPECT_EQ(rig.frame->getFocusView(), nullptr);
    EXPECT_EQ(rig.frame->onKeyDown(key), -1);
    (void)a;
}

// removeAll(true) forgets each view, so a and b, held only by the frame, are destroyed. kept
// survives on its extra reference but is detached. removeAll(false) keeps the frame's reference,
// so again stays at two and needs two forgets to be destroyed.
TEST(CFrame, RemoveAllReleasesTheViews)
{
    FrameRig rig;
    rig.add(CRect(0, 0, 10, 10), "a");
    rig.add(CRect(0, 0, 10, 10), "b");
    auto* kept = rig.add(CRect(0, 0, 10, 10), "kept");
    kept->remember();
    rig.frame->removeAll(true);
    EXPECT_EQ(rig.destroyed, 2);
    EXPECT_EQ(rig.frame->getNbViews(), 0);
    EXPECT_FALSE(kept->isAttached());
    kept->forget();
    EXPECT_EQ(rig.destroyed, 3);
    auto* again = rig.add(CRect(0, 0, 10, 10), "again");
    again->remember();
    rig.frame->removeAll(false);
    EXPECT_EQ(again->getNbReference(), 2);
    again->forget();
    again->forget();
    EXPECT_EQ(rig.destroyed, 4);
}

// The view is destroyed at removal while it owns the gesture. The following move and release must
// reach nobody, and the log shows they never touch the freed view.
TEST(CFrame, ViewRemovedInTheMiddleOfAGestureGetsNoMore)
{
    FrameRig rig;
    auto* v = rig.add(CRect(0, 0, 100, 100), "v");
    rig.down(10);
    rig.frame->removeView(v);
    EXPECT_EQ(rig.destroyed, 1);
    rig.moved(20);
    rig.up(20);
    EXPECT_EQ(rig.log, (Log{"v down 10"}));
}

// New views are drawn on the first idle, and a second idle draws nothing. setDirty(true) redraws
// only that view. invalid() does not draw at once; it only marks the view for the next idle.
TEST(CFrame, IdleRedrawsDirtyViews)
{
    FrameRig rig;
    auto* a = rig.add(CRect(0, 0, 50, 50), "a");
    auto* b = rig.add(CRect(100, 0, 150, 50), "b");
    rig.frame->idle();
    EXPECT_EQ(a->draws, 1);
    EXPECT_EQ(b->draws, 1);
    rig.frame->idle();
    EXPECT_EQ(a->draws, 1) << "nothing changed";
    b->setDirty(true);
    rig.frame->idle();
    EXPECT_EQ(a->draws, 1);
    EXPECT_EQ(b->draws, 2);
    a->invalid();
    EXPECT_EQ(a->draws, 1) << "drawn at the next idle";
    rig.frame->idle();
    EXPECT_EQ(a->draws, 2);
    EXPECT_EQ(b->draws, 2);
}

// Edits pass to the editor interface with their tag. A frame built with neither parent nor editor
// ignores beginEdit and reports window id 0.
TEST(CFrame, PassesEditsToItsEditor)
{
    FrameRig rig;
    rig.frame->beginEdit(3);
    rig.frame->endEdit(3);
    EXPECT_EQ(rig.editor.events, (Log{"begin 3", "end 3"}));
    CFrame* lone = new CFrame(CRect(0, 0, 10, 10), nullptr, nullptr);
    lone->beginEdit(1); // no editor: nothing
    EXPECT_EQ(lone->getWindowId(), 0u);
    lone->forget();
}

// Each bitmap test gets its own resource folder. writeStrip writes a PNG whose colours are stacked
// as bands of the given width and height each, so two colours of height 3 give height 6.
class BitmapTest : public testing::Test
{
protected:
    GuiTestSupport::ResourceFolder folder;
};

TEST_F(BitmapTest, MissingBitmapIsEmpty)
{
    // No file or embedded bytes exist for 128, so the bitmap is 0 by 0 and findResourceFile
    // returns an empty string. As a background it leaves the red fill untouched.
    CBitmap* bitmap = new CBitmap(CResourceDescription(128));
    EXPECT_EQ(bitmap->getWidth(), 0);
    EXPECT_EQ(bitmap->getHeight(), 0);
    EXPECT_EQ(findResourceFile(128), "");
    // Drawing an empty bitmap draws nothing.
    FrameRig rig;
    rig.frame->setBackgroundColor(kRedCColor);
    rig.frame->setBackground(bitmap);
    rig.frame->idle();
    EXPECT_EQ(framePixel(*rig.frame, 5, 5), kRedCColor);
    bitmap->forget();
}

// Each newly written extension takes over, so the lookup prefers .png, then .bmp, then .jpg, then
// .pict. A chosen .bmp still yields an empty bitmap, since only PNG is decoded.
TEST_F(BitmapTest, FirstExistingExtensionWins)
{
    std::ofstream(folder.file(129, ".pict")) << "x";
    EXPECT_EQ(findResourceFile(129), folder.file(129, ".pict"));
    std::ofstream(folder.file(129, ".jpg")) << "x";
    EXPECT_EQ(findResourceFile(129), folder.file(129, ".jpg"));
    std::ofstream(folder.file(129, ".bmp")) << "x";
    EXPECT_EQ(findResourceFile(129), folder.file(129, ".bmp"));
    {
        CBitmap undecodable{CResourceDescription(129)};
        EXPECT_EQ(undecodable.getWidth(), 0) << "only PNG files are decoded";
    }
    folder.writeStrip(129, 7, 3, {kRedCColor, kBlueCColor});
    EXPECT_EQ(findResourceFile(129), folder.file(129, ".png"));
    CBitmap bitmap{CResourceDescription(129)};
    EXPECT_EQ(bitmap.getWidth(), 7);
    EXPECT_EQ(bitmap.getHeight(), 6);
}

TEST_F(BitmapTest, NotAPngIsEmpty)
{
    // A .png name alone is not enough: content that fails to decode gives width 0.
    std::ofstream(folder.file(130, ".png")) << "not a picture";
    CBitmap bitmap{CResourceDescription(130)};
    EXPECT_EQ(bitmap.getWidth(), 0);
}

// The bitmap is 10 wide and two bands of 5 (red above green) for a 10 by 5 button. Off shows the
// top band and on shows the lower one. Pixel y 26 is below the button, so drawing must be clipped
// there and the frame's black stays.
TEST_F(BitmapTest, OnOffButtonShowsTheLowerHalfWhenOn)
{
    folder.writeStrip(129, 10, 5, {kRedCColor, kGreenCColor});
    CBitmap* leds = new CBitmap(CResourceDescription(129));
    FrameRig rig;
    auto* led = new COnOffButton(CRect(20, 20, 30, 25), nullptr, 5, leds);
    // Forgetting right after construction leaves the button's reference as the one keeping the
    // bitmap alive.
    leds->forget(); // the button holds its own reference
    led->setMouseEnabled(false);
    rig.frame->addView(led);
    rig.frame->idle();
    EXPECT_EQ(framePixel(*rig.frame, 25, 22), kRedCColor);
    led->setValue(1.f);
    rig.frame->idle();
    EXPECT_EQ(framePixel(*rig.frame, 25, 22), kGreenCColor);
    EXPECT_EQ(framePixel(*rig.frame, 25, 26), kBlackCColor) << "clipped to the button";
    EXPECT_EQ(rig.down(25), kMouseEventNotHandled) << "mouse disabled";
}

TEST_F(BitmapTest, FrameBackgroundAndOffsets)
{
    // A 200 by 50 two-band strip fills the 200 by 100 frame, so y 49 is the last blue row and y 50
    // is the first white one.
    folder.writeStrip(128, 200, 50, {kBlueCColor, kWhiteCColor});
    CBitmap* background = new CBitmap(CResourceDescription(128));
    FrameRig rig;
    rig.frame->setBackground(background);
    background->forget();
    rig.frame->idle();
    EXPECT_EQ(framePixel(*rig.frame, 0, 0), kBlueCColor);
    EXPECT_EQ(framePixel(*rig.frame, 199, 49), kBlueCColor);
    EXPECT_EQ(framePixel(*rig.frame, 199, 50), kWhiteCColor);
}

// The colour a bitmap shows, drawn as a frame's background.
CColor shownColour(CBitmap* bitmap)
{
    // A fresh rig per call, with one idle and a read at 1,1, so the top band of the bitmap decides
    // the colour.
    FrameRig rig;
    rig.frame->setBackground(bitmap);
    rig.frame->idle();
    return framePixel(*rig.frame, 1, 1);
}

// Bitmaps of one file share one decoded image while any of them lives; once all are
// gone the file is read again.
TEST_F(BitmapTest, BitmapsOfOneFileShareTheImageUntilTheLastGoes)
{
    // The file is rewritten blue between the first and second bitmaps, yet the second shows red:
    // it reuses the decoded image. Only after every bitmap of 131 is gone does a new one read the
    // file again and show blue.
    folder.writeStrip(131, 4, 4, {kRedCColor});
    CBitmap* first = new CBitmap(CResourceDescription(131));
    folder.writeStrip(131, 4, 4, {kBlueCColor});
    CBitmap* second = new CBitmap(CResourceDescription(131));
    EXPECT_EQ(shownColour(second), kRedCColor) << "decoded again instead of shared";
    CBitmap* otherId = new CBitmap(CResourceDescription(128));
    EXPECT_EQ(otherId->getWidth(), 0) << "a missing resource shares nothing";
    otherId->forget();
    first->forget();
    EXPECT_EQ(shownColour(second), kRedCColor);
    second->forget();
    CBitmap* third = new CBitmap(CResourceDescription(131));
    EXPECT_EQ(shownColour(third), kBlueCColor) << "the image outlived its last bitmap";
    third->forget();
}

// PNG bytes carried in the library serve where the resource folder has no file; a
// file in the folder wins; bytes that do not decode give an empty bitmap.
TEST_F(BitmapTest, EmbeddedBytesServeWhereNoFileIs)
{
    const std::vector<unsigned char> green = GuiTestSupport::pngBytes(5, 3, kGreenCColor);
    // Half of a valid PNG, so decoding 129 fails and gives an empty bitmap instead of a partial
    // one.
    const std::vector<unsigned char> cut(green.begin(), green.begin() + green.size() / 2);
    const CEmbeddedResource table[] = {
        {128, green.data(), green.size()},
        {129, cut.data(), cut.size()},
        {131, green.data(), green.size()},
    };
    // The table holds three entries. 131 is also written as a 7-wide red file, which must win over
    // its green bytes. 130 is in neither place, so it stays empty and shows the black frame.
    setEmbeddedResources(table, 3);
    folder.writeStrip(131, 7, 2, {kRedCColor});
    struct Case
    {
        int32_t id;
        CCoord width;
        CColor colour;
    };
    const Case cases[] = {
        {128, 5, kGreenCColor},
        {129, 0, kBlackCColor},
        {130, 0, kBlackCColor},
        {131, 7, kRedCColor},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        CBitmap* bitmap = new CBitmap(CResourceDescription(c.id));
        EXPECT_EQ(bitmap->getWidth(), c.width);
        EXPECT_EQ(shownColour(bitmap), c.colour);
        bitmap->forget();
    }
    // Once the table is cleared, 128 has no source, and since every earlier bitmap of it was
    // forgotten nothing shared remains.
    setEmbeddedResources(nullptr, 0);
    CBitmap gone{CResourceDescription(128)};
    EXPECT_EQ(gone.getWidth(), 0);
}

struct KickListener : IControlListener
{
    void valueChanged(CControl* c) override { values.push_back(c->getValue()); }
    std::vector<float> values;
};

TEST(CKickButton, ReportsOneThenZeroWhenReleasedOnIt)
{
    FrameRig rig;
    KickListener listener;
    // The button spans x 100 to 200. Pressing and releasing on it reports 1 then 0 and brackets
    // the edit with tag 7. Releasing off it reports only 0. Return down and up on the focused
    // button repeat 1 then 0, and both are answered 1.
    auto* button = new CKickButton(CRect(100, 0, 200, 66), &listener, 7, 64, nullptr);
    rig.frame->addView(button);
    rig.down(150);
    rig.up(150);
    EXPECT_EQ(listener.values, (std::vector<float>{1.f, 0.f}));
    EXPECT_EQ(rig.editor.events, (Log{"begin 7", "end 7"}));
    listener.values.clear();
    rig.down(150);
    rig.moved(20); // off the button
    rig.up(20);
    EXPECT_EQ(listener.values, (std::vector<float>{0.f}));
    listener.values.clear();
    rig.frame->setFocusView(button);
    VstKeyCode enter{0, VKEY_RETURN, 0};
    EXPECT_EQ(rig.frame->onKeyDown(enter), 1);
    EXPECT_EQ(rig.frame->onKeyUp(enter), 1);
    EXPECT_EQ(listener.values, (std::vector<float>{1.f, 0.f}));
}

TEST(CTextLabel, DrawsItsTextInTheFontColour)
{
    FrameRig rig;
    // With a null listener the label's tag is -1. Transparent background and white centred text
    // mean the only bright pixels come from text.
    auto* label = new CTextLabel(CRect(10, 10, 110, 40), nullptr, nullptr, kNoFrame);
    label->setBackColor(kTransparentCColor);
    label->setFontColor(kWhiteCColor);
    label->setHoriAlign(kCenterText);
    label->setFont(gNormalFont);
    rig.frame->addView(label);
    EXPECT_EQ(label->getTag(), -1);
    rig.frame->idle();
    // Counts pixels whose red part is over 128 inside the label, so the black frame counts 0 and
    // white glyphs count.
    auto whitePixels = [&] {
        int count = 0;
        for (int y = 10; y < 40; ++y)
            for (int x = 10; x < 110; ++x)
                count += framePixel(*rig.frame, x, y).red > 128;
        return count;
    };
    EXPECT_EQ(whitePixels(), 0);
    label->setText("10000");
    EXPECT_TRUE(label->isDirty());
    rig.frame->idle();
    EXPECT_GT(whitePixels(), 20);
    EXPECT_EQ(label->getText(), "10000");
    // Setting the same text again leaves the label clean, so no redraw is caused.
    label->setText("10000");
    EXPECT_FALSE(label->isDirty()) << "same text";
}

// A label draws a one-pixel frame in its frame colour unless its style says kNoFrame.
TEST(CTextLabel, FrameOnlyWithoutNoFrame)
{
    // With style 0 the frame colour lines the top (y 10), left (x 10) and right (x 109, since 110
    // is exclusive) edges. With kNoFrame they stay black, and the inside stays black either way
    // when there is no text.
    for (int32_t style : {0, int32_t(kNoFrame)})
    {
        SCOPED_TRACE(style);
        FrameRig rig;
        auto* label = new CTextLabel(CRect(10, 10, 110, 40), nullptr, nullptr, style);
        label->setBackColor(kTransparentCColor);
        label->setFrameColor(kRedCColor);
        rig.frame->addView(label);
        rig.frame->idle();
        const CColor expected = style == kNoFrame ? kBlackCColor : kRedCColor;
        EXPECT_EQ(framePixel(*rig.frame, 50, 10), expected);
        EXPECT_EQ(framePixel(*rig.frame, 10, 25), expected);
        EXPECT_EQ(framePixel(*rig.frame, 109, 25), expected);
        EXPECT_EQ(framePixel(*rig.frame, 50, 20), kBlackCColor) << "no text, nothing inside";
    }
}

// A clock that the tests move by hand.
uint64_t gNow = 1000;
// Returns gNow as set by the test, so time moves only when advanceTo or a direct assignment moves
// it.
uint64_t testClock()
{
    return gNow;
}

struct TimerTarget : CBaseObject
{
    // Compares the message pointer, not its text, and records the sender so tests can check which
    // timer fired.
    CMessageResult notify(CBaseObject* sender, IdStringPtr message) override
    {
        if (message != CVSTGUITimer::kMsgTimer)
            return kMessageUnknown;
        senders.push_back(sender);
        return kMessageNotified;
    }
    std::vector<CBaseObject*> senders;
};

class TimerTest : public testing::Test
{
protected:
    // Each test starts at 1000 on the hand clock. TearDown hands setClock a null clock so the hand
    // clock is not left installed for later tests.
    void SetUp() override
    {
        gNow = 1000;
        RunLoop::get().setClock(testClock);
    }
    void TearDown() override { RunLoop::get().setClock(nullptr); }
    // One pump per step, so each due timer fires at most once for each call.
    void advanceTo(uint64_t t)
    {
        gNow = t;
        RunLoop::get().pump();
    }
    TimerTarget target;
};

// Started at 1000 with period 10, the timer is due at 1010, not 1009. At 1055 it is 35 late but
// fires only once, and the next due time becomes 1055 + 10 = 1065, not 1060.
TEST_F(TimerTest, FiresAtItsPeriod)
{
    auto* timer = new CVSTGUITimer(&target, 10, true);
    EXPECT_TRUE(timer->isRunning());
    advanceTo(1009);
    EXPECT_EQ(target.senders.size(), 0u);
    advanceTo(1010);
    EXPECT_EQ(target.senders.size(), 1u);
    EXPECT_EQ(target.senders[0], timer);
    advanceTo(1015);
    advanceTo(1020);
    EXPECT_EQ(target.senders.size(), 2u);
    advanceTo(1055); // late: fires once, then keeps its period from now
    EXPECT_EQ(target.senders.size(), 3u);
    advanceTo(1064);
    EXPECT_EQ(target.senders.size(), 3u);
    advanceTo(1065);
    EXPECT_EQ(target.senders.size(), 4u);
    timer->forget();
}

TEST_F(TimerTest, RestartsOnANewFireTime)
{
    auto* timer = new CVSTGUITimer(&target, 50, true);
    advanceTo(1040);
    // Started at 1000 with period 50, the old due time is 1050. The new period restarts from 1040,
    // making it due at 1055, so 1050 passes silently.
    EXPECT_TRUE(timer->setFireTime(15));
    EXPECT_EQ(timer->getFireTime(), 15u);
    advanceTo(1050);
    EXPECT_EQ(target.senders.size(), 0u) << "the old due time is gone";
    advanceTo(1055);
    EXPECT_EQ(target.senders.size(), 1u);
    EXPECT_FALSE(timer->setFireTime(15)) << "same period: no restart";
    timer->stop();
    // A new period returns true even on a stopped timer, but the timer does not start.
    EXPECT_TRUE(timer->setFireTime(150));
    EXPECT_FALSE(timer->isRunning()) << "a stopped timer stays stopped";
    advanceTo(2000);
    EXPECT_EQ(target.senders.size(), 1u);
    timer->forget();
}

TEST_F(TimerTest, StopsWhenTheLastReferenceGoes)
{
    // Without the autostart flag the timer stays stopped until start(). A remember and forget pair
    // leaves it running. The final forget stops it, so 1200 brings no second fire.
    auto* timer = new CVSTGUITimer(&target, 10);
    EXPECT_FALSE(timer->isRunning());
    advanceTo(1100);
    EXPECT_EQ(target.senders.size(), 0u) << "created stopped";
    timer->start();
    timer->remember();
    timer->forget();
    advanceTo(1110);
    EXPECT_EQ(target.senders.size(), 1u);
    timer->forget();
    advanceTo(1200);
    EXPECT_EQ(target.senders.size(), 1u);
}

TEST_F(TimerTest, MessageIsComparedByAddress)
{
    // The copy has the same text, yet notify answers unknown, because only the kMsgTimer address
    // itself matches.
    const std::string copy(CVSTGUITimer::kMsgTimer);
    EXPECT_EQ(copy, "timer fired");
    EXPECT_EQ(target.notify(nullptr, copy.c_str()), kMessageUnknown);
    EXPECT_EQ(target.notify(nullptr, CVSTGUITimer::kMsgTimer), kMessageNotified);
}

TEST_F(TimerTest, TargetMayDropTheTimerWhileNotified)
{
    struct SelfStopping : CBaseObject
    {
        // Forgets its own timer from inside the notification. The timer must survive until the
        // callback returns, and it must not fire again at 1100.
        CMessageResult notify(CBaseObject*, IdStringPtr) override
        {
            ++fired;
            if (timer)
            {
                timer->forget();
                timer = nullptr;
            }
            return kMessageNotified;
        }
        CVSTGUITimer* timer = nullptr;
        int fired = 0;
    } self;
    self.timer = new CVSTGUITimer(&self, 10, true);
    advanceTo(1010);
    advanceTo(1100);
    EXPECT_EQ(self.fired, 1);
}

struct CountingSource : IEventCallback
{
    void onEvent() override { ++events; }
    int events = 0;
};

// While a host's loop drives, our own loop stands still and the host's turns read the
// event sources and fire the timers that are due by the kit's clock.
TEST_F(TimerTest, HostLoopDrivesTimersAndEventSources)
{
    CountingSource source;
    RunLoop::get().addEventHandler(&source, 42);
    auto* timer = new CVSTGUITimer(&target, 50, true);
    EXPECT_EQ(RunLoop::get().eventDescriptors(), std::vector<int>{42});
    RunLoop::get().hostLoopStarted();
    EXPECT_TRUE(RunLoop::get().hostDrives());
    advanceTo(5000); // our own loop stands still while the host drives
    EXPECT_EQ(target.senders.size(), 0u);
    EXPECT_EQ(source.events, 0);
    RunLoop::get().turn();
    EXPECT_EQ(target.senders.size(), 1u);
    EXPECT_EQ(source.events, 1);
    RunLoop::get().turn(); // not due again yet
    EXPECT_EQ(target.senders.size(), 1u);
    EXPECT_EQ(source.events, 2);
    timer->setFireTime(15);
    gNow = 5015;
    RunLoop::get().turn();
    EXPECT_EQ(target.senders.size(), 2u);
    RunLoop::get().hostLoopStopped();
    EXPECT_FALSE(RunLoop::get().hostDrives());
    advanceTo(5030);
    EXPECT_EQ(target.senders.size(), 3u);
    EXPECT_EQ(source.events, 4);
    timer->forget();
    RunLoop::get().removeEventHandler(&source);
    EXPECT_TRUE(RunLoop::get().eventDescriptors().empty());
    advanceTo(6000);
    EXPECT_EQ(source.events, 4);
}

// Each editor's timers and event sources run only in a turn for that editor: a host
// that drives one editor (its effEditIdle, its view's loop) never runs another's.
TEST_F(TimerTest, ATurnForOneOwnerRunsOnlyThatOwnersCallbacks)
{
    int ownerA = 0;
    int ownerB = 0;
    CountingSource sourceA, sourceB;
    TimerTarget targetB;
    RunLoop::get().addEventHandler(&sourceA, 41, &ownerA);
    RunLoop::get().addEventHandler(&sourceB, 42, &ownerB);
    auto* timerA = new CVSTGUITimer(&target, 10, true, &ownerA);
    auto* timerB = new CVSTGUITimer(&targetB, 10, true, &ownerB);
    EXPECT_EQ(RunLoop::get().eventDescriptors(&ownerA), std::vector<int>{41});
    EXPECT_EQ(RunLoop::get().eventDescriptors(&ownerB), std::vector<int>{42});
    EXPECT_TRUE(RunLoop::get().eventDescriptors().empty());

    gNow = 1010;
    RunLoop::get().turn(&ownerA);
    EXPECT_EQ(target.senders.size(), 1u);
    EXPECT_EQ(sourceA.events, 1);
    EXPECT_EQ(targetB.senders.size(), 0u);
    EXPECT_EQ(sourceB.events, 0);
    RunLoop::get().pump(); // a turn for nobody in particular
    EXPECT_EQ(targetB.senders.size(), 0u);
    EXPECT_EQ(sourceB.events, 0);

    // A host's loop that drives A stops our own loop for A only.
    RunLoop::get().hostLoopStarted(&ownerA);
    EXPECT_TRUE(RunLoop::get().hostDrives(&ownerA));
    EXPECT_FALSE(RunLoop::get().hostDrives(&ownerB));
    // With the host driving A, pump(&ownerA) leaves A's timer at one fire, while pump(&ownerB)
    // runs B: its timer, due at 1010, fires once at 1020.
    gNow = 1020;
    RunLoop::get().pump(&ownerA);
    RunLoop::get().pump(&ownerB);
    EXPECT_EQ(target.senders.size(), 1u);
    EXPECT_EQ(targetB.senders.size(), 1u);
    EXPECT_EQ(sourceB.events, 1);
    RunLoop::get().hostLoopStopped(&ownerA);
    EXPECT_FALSE(RunLoop::get().hostDrives());

    timerA->forget();
    timerB->forget();
    RunLoop::get().removeEventHandler(&sourceA);
    RunLoop::get().removeEventHandler(&sourceB);
}

// The VST 2.4 side of the binding.
struct HostLog
{
    // Every host call is logged as opcode and index and answered 0. audioMasterIdle is answered by
    // dispatching effEditIdle to idleTarget, like a host that idles the editor when asked.
    static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float)
    {
        calls.push_back({opcode, index});
        if (opcode == audioMasterIdle && idleTarget)
            idleTarget->dispatcher(idleTarget, effEditIdle, 0, 0, nullptr, 0.f);
        return 0;
    }
    static std::vector<std::pair<VstInt32, VstInt32>> calls;
    static AEffect* idleTarget;
};
// Static, so the log outlives each effect and is shared by all tests; each test clears it before
// use.
std::vector<std::pair<VstInt32, VstInt32>> HostLog::calls;
AEffect* HostLog::idleTarget = nullptr;

struct PlainEffect : AudioEffectX
{
    PlainEffect() : AudioEffectX(&HostLog::callback, 1, 1) {}
    void processReplacing(float**, float**, VstInt32) override {}
};

// Reports a 300 by 200 rect. open builds a frame with this editor as its interface and one focused
// knob tagged 2. close forgets the frame and nulls it, so getFrame returns null afterwards.
struct TestEditor : AEffGUIEditor
{
    explicit TestEditor(void* effect) : AEffGUIEditor(effect)
    {
        rect.right = 300;
        rect.bottom = 200;
    }
    bool open(void* parent) override
    {
        AEffGUIEditor::open(parent);
        frame = new CFrame(CRect(0, 0, 300, 200), parent, this);
        knob = new CKnob(CRect(0, 0, 50, 50), nullptr, 2, nullptr, nullptr);
        frame->addView(knob);
        frame->setFocusView(knob);
        return true;
    }
    void close() override
    {
        frame->forget();
        frame = nullptr;
        AEffGUIEditor::close();
    }
    CKnob* knob = nullptr;
};

TEST(AEffGUIEditor, BindsTheFrameToTheEffect)
{
    HostLog::calls.clear();
    PlainEffect effect;
    // Constructing the editor with the effect attaches it to the effect, which then owns it, so
    // the test never deletes it.
    auto* editor = new TestEditor(&effect); // the effect owns it
    EXPECT_EQ(effect.getEditor(), editor);
    EXPECT_TRUE(effect.getAeffect()->flags & effFlagsHasEditor);
    ERect* r = nullptr;
    EXPECT_TRUE(editor->getRect(&r));
    EXPECT_EQ(r->right, 300);
    EXPECT_EQ(r->bottom, 200);
    VstKeyCode up{0, VKEY_UP, 0};
    EXPECT_FALSE(editor->onKeyDown(up)) << "closed: no frame";

    AEffect* e = effect.getAeffect();
    EXPECT_EQ(e->dispatcher(e, effEditOpen, 0, 0, nullptr, 0.f), 1);
    ASSERT_NE(editor->getFrame(), nullptr);
    // A key through the host's dispatcher reaches the focused knob, which edits.
    EXPECT_EQ(e->dispatcher(e, effEditKeyDown, 0, VKEY_UP, nullptr, 0.f), 1);
    // One Up press moves the knob from 0 to 0.1 and brackets the edit with begin and end tagged 2.
    // 'q' is unused and answered 0.
    EXPECT_EQ(editor->knob->getValue(), 0.1f);
    EXPECT_EQ(e->dispatcher(e, effEditKeyDown, 'q', 0, nullptr, 0.f), 0);
    EXPECT_EQ(HostLog::calls, (std::vector<std::pair<VstInt32, VstInt32>>{{audioMasterBeginEdit, 2},
                                                                           {audioMasterEndEdit, 2}}));
    // effEditIdle draws the frame: the knob's handle line appears.
    auto litPixels = [&] {
        int count = 0;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x)
                count += framePixel(*editor->getFrame(), x, y).red > 0;
        return count;
    };
    EXPECT_EQ(litPixels(), 0);
    // Only effEditIdle draws. Before it the knob area has no red pixels; after it the handle line
    // lights more than ten.
    e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0.f);
    EXPECT_GT(litPixels(), 10);
    e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.f);
    EXPECT_EQ(editor->getFrame(), nullptr);
    // Idle after close must be harmless even though getFrame is null.
    e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0.f);
}

// What the effect tells the host while the kit is held (an edit in the editor, a size
// request) reaches the host once the kit is let go, in order; the effect itself has the
// value at once. Calls still held for an effect that goes reach nobody.
TEST(AEffGUIEditor, HostCallsMadeWithTheKitHeldGoOutOnceItIsLetGo)
{
    using Calls = std::vector<std::pair<VstInt32, VstInt32>>;
    HostLog::calls.clear();
    struct Remembering : PlainEffect
    {
        void setParameter(VstInt32, float v) override { value = v; }
        float getParameter(VstInt32) override { return value; }
        float value = 0.f;
    } effect;
    auto* editor = new TestEditor(&effect);
    {
        // While the kit is held, the effect keeps the value at once, but the four host calls wait
        // and go out in order when the lock ends. The size request logs its width, 320, as the
        // index.
        KitLock hold;
        editor->beginEdit(2);
        effect.setParameterAutomated(2, 0.25f);
        editor->endEdit(2);
        effect.sizeWindow(320, 240);
        EXPECT_EQ(effect.getParameter(2), 0.25f);
        EXPECT_TRUE(HostLog::calls.empty()) << "the host was called with the kit held";
    }
    EXPECT_EQ(HostLog::calls, (Calls{{audioMasterBeginEdit, 2},
                                     {audioMasterAutomate, 2},
                                     {audioMasterEndEdit, 2},
                                     {audioMasterSizeWindow, 320}}));
    // Without the kit (a host's automation thread, the audio thread): at once, and
    // without allocating or locking on the way.
    HostLog::calls.clear();
    // Reserving keeps the log's own push_back from allocating inside the check. Locks are checked
    // only where RealtimeCheck can count them.
    HostLog::calls.reserve(8);
    RealtimeCheck::start();
    effect.setParameterAutomated(2, 0.5f);
    const RealtimeCheck::Counts counts = RealtimeCheck::stop();
    EXPECT_EQ(HostLog::calls, (Calls{{audioMasterAutomate, 2}}));
    EXPECT_EQ(counts.allocations, 0);
    if (RealtimeCheck::countsLocks())
    {
        EXPECT_EQ(counts.locks, 0);
    }

    HostLog::calls.clear();
    {
        KitLock hold;
        // The editor is owned by going. Deleting the effect while the kit is held drops its queued
        // automate, so only the surviving effect's call reaches the host.
        auto* going = new PlainEffect;
        new TestEditor(going);
        going->setParameterAutomated(0, 1.f);
        delete going;
        effect.setParameterAutomated(2, 0.75f);
    }
    EXPECT_EQ(HostLog::calls, (Calls{{audioMasterAutomate, 2}}));
}

// What a VST 2.4 host learns from effEditKeyDown and effEditKeyUp: 1 for a key the
// focused control used, 0 for one the host should handle itself.
TEST(AEffGUIEditor, HostKeysAnswerWhetherTheEditorUsedThem)
{
    HostLog::calls.clear();
    PlainEffect effect;
    auto* editor = new TestEditor(&effect);
    AEffect* e = effect.getAeffect();
    ASSERT_EQ(e->dispatcher(e, effEditOpen, 0, 0, nullptr, 0.f), 1);
    auto* button = new CKickButton(CRect(100, 0, 150, 50), nullptr, 7, 0, nullptr);
    editor->getFrame()->addView(button);

    struct Case
    {
        const char* what;
        CView* focus;
        VstInt32 opcode, character;
        VstIntPtr virt;
        float modifier;
        VstIntPtr answer;
    };
    // The knob uses Up and Shift-Left, but not space, letters, Return or key releases. The button
    // uses Return down and up, but not space. With no focused view every key is answered 0.
    const Case cases[] = {
        {"knob, space", editor->knob, effEditKeyDown, ' ', VKEY_SPACE, 0, 0},
        {"knob, letter", editor->knob, effEditKeyDown, 'q', 0, 0, 0},
        {"knob, Return", editor->knob, effEditKeyDown, 0, VKEY_RETURN, 0, 0},
        {"knob, Up", editor->knob, effEditKeyDown, 0, VKEY_UP, 0, 1},
        {"knob, Left with Shift", editor->knob, effEditKeyDown, 0, VKEY_LEFT, MODIFIER_SHIFT, 1},
        {"knob, release of Up", editor->knob, effEditKeyUp, 0, VKEY_UP, 0, 0},
        {"button, space", button, effEditKeyDown, ' ', VKEY_SPACE, 0, 0},
        {"button, Return", button, effEditKeyDown, 0, VKEY_RETURN, 0, 1},
        {"button, release of Return", button, effEditKeyUp, 0, VKEY_RETURN, 0, 1},
        {"button, release of space", button, effEditKeyUp, ' ', VKEY_SPACE, 0, 0},
        {"nothing focused, Up", nullptr, effEditKeyDown, 0, VKEY_UP, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        editor->getFrame()->setFocusView(c.focus);
        EXPECT_EQ(e->dispatcher(e, c.opcode, c.character, c.virt, nullptr, c.modifier), c.answer);
    }
    // The knob starts at 0. Up adds 0.1, and Shift-Left takes a tenth of a step, 0.01, giving
    // 0.09.
    EXPECT_NEAR(editor->knob->getValue(), 0.09f, 1e-6f) << "Up, then a tenth of a step down";
    e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.f);
    EXPECT_EQ(e->dispatcher(e, effEditKeyDown, 0, VKEY_UP, nullptr, 0.f), 0) << "closed";
}

// The modifier bits come as a float: a value that is no modifier byte (not finite,
// below 0, 256 or more) counts as no modifier at all, never as some wrapped bits.
TEST(AEffGUIEditor, HostModifiersOutsideAByteCountAsNone)
{
    PlainEffect effect;
    auto* editor = new TestEditor(&effect);
    AEffect* e = effect.getAeffect();
    ASSERT_EQ(e->dispatcher(e, effEditOpen, 0, 0, nullptr, 0.f), 1);
    // Resets the knob to 0.5 before each Up, so the result shows only whether the modifier changed
    // the step.
    auto stepUp = [&](float modifier) {
        editor->knob->setValue(0.5f);
        e->dispatcher(e, effEditKeyDown, 0, VKEY_UP, nullptr, modifier);
        return editor->knob->getValue();
    };
    const float plain = stepUp(0.f);
    const float shifted = stepUp(static_cast<float>(MODIFIER_SHIFT));
    ASSERT_NE(plain, shifted);
    const float inf = std::numeric_limits<float>::infinity();
    // NaN, infinities, huge values, negatives and values of 256 or more must all step exactly like
    // no modifier.
    const float none[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1.2e19f, 3.4e38f,
                          -3.4e38f, -1.f, -255.f, 256.f, 257.f, 65537.f};
    for (float modifier : none)
    {
        SCOPED_TRACE(modifier);
        EXPECT_EQ(stepUp(modifier), plain);
    }
    // 1.5 is cut to 1, which gives the same step as MODIFIER_SHIFT, as the shifted result shows.
    EXPECT_EQ(stepUp(1.5f), shifted) << "a byte with a fraction keeps its bits";
    e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.f);
}

TEST(AEffGUIEditor, FrameIsNotIdledFromInsideDoIdleStuff)
{
    HostLog::calls.clear();
    PlainEffect effect;
    auto* editor = new TestEditor(&effect);
    // Opened directly, without the dispatcher. The first idle draws the frame, so only the later
    // knob change is dirty.
    editor->open(nullptr);
    editor->idle();
    editor->knob->setValue(0.7f);
    HostLog::idleTarget = effect.getAeffect(); // the host answers audioMasterIdle with effEditIdle
    // The host answers audioMasterIdle with effEditIdle from inside doIdleStuff. The frame must
    // not be idled from there, so the knob stays dirty until the editor's own idle, and only
    // audioMasterIdle is logged.
    editor->doIdleStuff();
    HostLog::idleTarget = nullptr;
    EXPECT_EQ(HostLog::calls, (std::vector<std::pair<VstInt32, VstInt32>>{{audioMasterIdle, 0}}));
    EXPECT_TRUE(editor->knob->isDirty());
    editor->idle();
    EXPECT_FALSE(editor->knob->isDirty());
    editor->close();
}

} // namespace
