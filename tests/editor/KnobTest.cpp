/*
 * Drives both knob kinds through an offscreen frame and checks their values, the order of edit
 * begins, value reports and ends, and what they draw. Each case builds a fresh KnobRig, which owns
 * a frame holding one knob and turns offsets into frame mouse events at the knob's centre. The
 * parameterised suite runs every gesture once per knob kind. The FvxCKnob tests read drawn pixels
 * to find the handle's place and colour. FilmStripTest writes a 201-frame strip with one colour
 * per frame, so a single pixel tells which frame is shown.
 */
#include "FvxCKnob.h"
#include "GuiTestSupport.h"
#include "RangedCKnob.h"
#include "cbitmap.h"
#include "cframe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace VSTGUI;
using GuiTestSupport::RecordingEditorInterface;

namespace {

// Chooses which knob class a KnobRig builds; each TEST_P runs once for each value.
enum class Kind
{
    Main,
    FilmStrip,
};

// Names the instances in test output: Main shows as "FvxCKnob" and FilmStrip as "RangedCKnob".
std::string kindName(const testing::TestParamInfo<Kind>& info)
{
    return info.param == Kind::Main ? "FvxCKnob" : "RangedCKnob";
}

// One offscreen frame with one knob at (20, 20); the editor interface and the listener
// write into one log, so the order of begins, reports and ends shows.
struct KnobRig : IControlListener
{
    // frameHeight is both the film-strip knob's height and the height of one strip image. The
    // default of 182 gives it the same height as the main knob's 182-pixel square. The main knob
    // gets tag 0 and the film-strip knob tag 1, and the gesture tests build their expected "begin
    // 0" or "begin 1" entries from those tags.
    explicit KnobRig(Kind kind, CBitmap* strip = nullptr, int frameHeight = 182)
        : frame(new CFrame(CRect(0, 0, 240, 240), nullptr, &editor))
    {
        if (kind == Kind::Main)
            knob = new FvxCKnob(CRect(20, 20, 202, 202), this, 0, nullptr, nullptr, CPoint(0, 0), 0);
        else
            knob = new RangedCKnob(CRect(20, 20, 202, 20 + frameHeight), this, 1, 201, frameHeight,
                                   strip, CPoint(0, 0));
        // The frame takes the knob; the rig keeps only a plain pointer and never forgets the knob
        // itself.
        frame->addView(knob);
        // The centre is in frame coordinates, for example (111, 111) for the main knob's rectangle
        // (20, 20, 202, 202).
        origin = knob->getViewSize().getCenter();
    }
    // Forgetting the frame releases it together with the views added to it.
    ~KnobRig() override { frame->forget(); }

    // Each report adds "value" to the same list and records the value the control held at that
    // moment, so a test can check both the order and the number.
    void valueChanged(CControl* control) override
    {
        editor.events.push_back("value");
        values.push_back(control->getValue());
    }

    // Positions are relative to the press point, the knob's centre.
    CMouseEventResult press(int32_t buttons)
    {
        // Every press lands on origin, and every later moveBy offset is measured from this same
        // point.
        CPoint where(origin);
        return frame->onMouseDown(where, CButtonState(buttons));
    }
    CMouseEventResult moveBy(double dx, double dy, int32_t buttons = kLButton)
    {
        // The position is absolute: origin plus the offset. Two calls to moveBy(0, -4) therefore
        // put the mouse on the same spot twice.
        CPoint where(origin.x + dx, origin.y + dy);
        return frame->onMouseMoved(where, CButtonState(buttons));
    }
    CMouseEventResult release()
    {
        // Releases at (0, 0), outside the knob's rectangle.
        CPoint where(0, 0);
        return frame->onMouseUp(where, CButtonState(kLButton));
    }
    void setDrawn(float v)
    {
        // Draws the value through an idle so the gesture starts from a drawn, clean knob. The
        // "back to the value last drawn" case depends on this.
        knob->setValue(v);
        frame->idle();
        // An ASSERT inside a void helper returns only from the helper, not from the test.
        ASSERT_FALSE(knob->isDirty());
    }
    std::vector<std::string>& log() { return editor.events; }

    RecordingEditorInterface editor;
    CFrame* frame;
    // Typed as CKnob so that either class fits. Tests that need RangedCKnob members cast it.
    CKnob* knob = nullptr;
    CPoint origin;
    // Values read at each report, in order.
    std::vector<float> values;
};

class KnobDragTest : public testing::TestWithParam<Kind>
{
};

// One mouse move, relative to the press point, and the value expected right after it.
struct Move
{
    double dx;
    double dy;
    float expected;
};

// A named drag: the value set before the press and then a series of moves.
struct DragCase
{
    const char* name;
    float start;
    std::vector<Move> moves;
};

// 1/400 held in single precision is slightly less than 1/400.
const float kCoef = 1.f / 400.f;

// Read together, the cases show that the value follows (dx - dy) × kCoef measured from the press
// point and clamped to [0, 1]. A move 400 right equals a move 400 up, and equal moves down and
// right cancel out. Because the value is computed from the press point rather than built up step
// by step, the value only starts to fall again once the offset comes back within range. After -500
// and -450 it stays at 1, at -400 it is still 1, and at -399 it is 399 × kCoef.
TEST_P(KnobDragTest, FollowsTheLinearDrag)
{
    // The sum is taken in double using the single-precision kCoef, so 1 - 400 × kCoef is a tiny
    // positive number rather than 0. The last two checks pin it down.
    const float belowOne = static_cast<float>(-400.0 * kCoef + 1.0);
    const std::vector<DragCase> cases = {
        {"400 up from 0", 0.f, {{0, -400, 1.f}}},
        {"400 right from 0", 0.f, {{400, 0, 1.f}}},
        {"200 up and 200 right from 0", 0.f, {{200, -200, 1.f}}},
        {"halfway up from 0", 0.f, {{0, -200, 0.5f}}},
        {"400 down from 1", 1.f, {{0, 400, belowOne}}},
        {"401 down from 1", 1.f, {{0, 401, 0.f}}},
        {"down and right by equal amounts", 0.3f, {{50, 50, 0.3f}, {-70, -70, 0.3f}}},
        {"past the end and back",
         0.f,
         {{0, -500, 1.f}, {0, -450, 1.f}, {0, -400, 1.f}, {0, -399, static_cast<float>(399.0 * kCoef)}}},
        {"past the bottom and back",
         0.5f,
         {{0, 300, 0.f}, {0, 201, 0.f}, {0, 199, static_cast<float>(-199.0 * kCoef + 0.5)}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh rig for each case, so no drag state carries over.
        KnobRig rig(GetParam());
        rig.knob->setValue(c.start);
        EXPECT_EQ(rig.press(kLButton), kMouseEventHandled);
        // A press alone must leave the value unchanged.
        EXPECT_EQ(rig.knob->getValue(), c.start) << "the press changes nothing";
        for (const auto& m : c.moves)
        {
            EXPECT_EQ(rig.moveBy(m.dx, m.dy), kMouseEventHandled);
            EXPECT_EQ(rig.knob->getValue(), m.expected) << m.dx << ", " << m.dy;
        }
        rig.release();
    }
    // Keeps belowOne strictly between 0 and 3e-8, so the "400 down from 1" case really expects a
    // value just above 0.
    EXPECT_GT(belowOne, 0.f);
    EXPECT_LT(belowOne, 3e-8f);
}

// With Shift held the rate is 1/(400 × zoom) per pixel. The step that sees the modifier change
// still uses the rate from before the change, so the value never jumps. Trace: from 0.25, 100 up
// gives 0.5. Shift arrives at 101, and that pixel still adds 1/400. From 101 to 161 the drag adds
// 60 × fine. Shift is gone at 162, and that pixel still adds fine. From 162 to 202 the drag adds
// 40/400.
TEST_P(KnobDragTest, ShiftChangesTheRateWithoutAJump)
{
    // Zoom factor 1.5 (the kit's) and 400 (what the editor gives the main knob).
    for (float zoom : {1.5f, 400.f})
    {
        SCOPED_TRACE(zoom);
        KnobRig rig(GetParam());
        rig.knob->setZoomFactor(zoom);
        // The per-pixel step under Shift, for example 1/600 at zoom 1.5.
        const double fine = 1. / (400. * zoom);
        rig.knob->setValue(0.25f);
        rig.press(kLButton);
        rig.moveBy(0, -100);
        const float v100 = rig.knob->getValue();
        EXPECT_NEAR(v100, 0.5, 1e-6);
        rig.moveBy(0, -101, kLButton | kShift);
        const float v101 = rig.knob->getValue();
        EXPECT_NEAR(v101 - v100, 1. / 400., 1e-6) << "the old rate holds up to the change";
        rig.moveBy(0, -161, kLButton | kShift);
        const float v161 = rig.knob->getValue();
        EXPECT_NEAR(v161 - v101, 60 * fine, 1e-6);
        rig.moveBy(0, -162, kLButton);
        const float v162 = rig.knob->getValue();
        EXPECT_NEAR(v162 - v161, fine, 1e-6);
        rig.moveBy(0, -202, kLButton);
        EXPECT_NEAR(rig.knob->getValue() - v162, 40. / 400., 1e-6);
        rig.release();
    }
}

// The rig does not set a zoom factor here. The expected 599/600 and 1 mean a drag with Shift held
// from the press needs 600 pixels to cover the full range.
TEST_P(KnobDragTest, ShiftHeldFromThePressNeedsTheZoomedRange)
{
    KnobRig rig(GetParam());
    rig.knob->setValue(0.f);
    rig.press(kLButton | kShift);
    rig.moveBy(0, -599, kLButton | kShift);
    EXPECT_LT(rig.knob->getValue(), 1.f);
    EXPECT_NEAR(rig.knob->getValue(), 599. / 600., 1e-6);
    rig.moveBy(0, -600, kLButton | kShift);
    EXPECT_NEAR(rig.knob->getValue(), 1.f, 1e-6);
    rig.release();
}

// act performs the gesture, expected is the whole log it must leave, and end is the final value. A
// negative end skips the value check.
struct GestureCase
{
    const char* name;
    float start;
    std::function<void(KnobRig&)> act;
    std::vector<std::string> expected;
    float end;
};

TEST_P(KnobDragTest, EachGestureIsOneEdit)
{
    // Matches the tag each KnobRig gives its knob.
    const int tag = GetParam() == Kind::Main ? 0 : 1;
    const std::string b = "begin " + std::to_string(tag);
    const std::string e = "end " + std::to_string(tag);
    // Default value set on every rig; the Control-click cases reset the knob to it.
    const float def = 0.5f;
    const std::vector<GestureCase> cases = {
        {"press and release", 0.3f, [](KnobRig& r) { r.press(kLButton); r.release(); }, {b, e}, 0.3f},
        {"drag",
         0.3f,
         [](KnobRig& r) {
             r.press(kLButton);
             r.moveBy(0, -4);
             r.moveBy(0, -4); // same place: nothing
             r.moveBy(0, -8);
             r.release();
         },
         {b, "value", "value", e},
         static_cast<float>(8.0 * kCoef + 0.3f)},
        {"back to the value last drawn",
         0.3f,
         [](KnobRig& r) {
             r.press(kLButton);
             r.moveBy(0, -4);
             // Returning to offset 0 brings the value back to 0.3, the value drawn last. The
             // expected log holds only the first move's report.
             r.moveBy(0, 0);
             r.release();
         },
         {b, "value", e},
         0.3f},
        {"default-value click",
         0.2f,
         [](KnobRig& r) {
             // A Control press sets the default and returns this code, so the frame routes neither
             // the later move nor the release to the knob. The begin, value and end all happen
             // inside the press.
             EXPECT_EQ(r.press(kLButton | kControl), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
             r.moveBy(0, -50, kLButton | kControl); // not routed to the knob
             r.release();
         },
         {b, "value", e},
         def},
        {"default-value click at the default",
         0.5f,
         [](KnobRig& r) {
             // The knob is already at the default, so the edit opens and closes with no value
             // report.
             r.press(kLButton | kControl);
             r.release();
         },
         {b, e},
         0.5f},
        {"default-value modifier with Shift is a fine drag",
         0.2f,
         [](KnobRig& r) {
             // Control together with Shift starts a fine drag instead of a reset: 6 pixels up at
             // 1/600 per pixel gives 0.2 + 0.01.
             EXPECT_EQ(r.press(kLButton | kControl | kShift), kMouseEventHandled);
             r.moveBy(0, -6, kLButton | kControl | kShift);
             r.release();
         },
         {b, "value", e},
         static_cast<float>(-6.0 * -(1.f / 600.f) + 0.2f)},
        {"default-value click with a second button",
         0.2f,
         [](KnobRig& r) {
             // The press with an extra button is taken but starts no edit, and the value stays at
             // 0.2.
             EXPECT_EQ(r.press(kLButton | kRButton | kControl), kMouseEventHandled);
             r.release();
         },
         {},
         0.2f},
        {"right, middle and double-button clicks, then a drag",
         0.2f,
         [](KnobRig& r) {
             // Right, middle and left-plus-middle presses are each taken and log nothing. The
             // single begin and end afterwards show that none of them left an edit open.
             for (int32_t buttons : {int32_t(kRButton), int32_t(kMButton), kLButton | kMButton})
             {
                 EXPECT_EQ(r.press(buttons), kMouseEventHandled);
                 EXPECT_EQ(r.moveBy(0, -10, buttons), kMouseEventHandled);
                 r.release();
             }
             r.press(kLButton);
             r.moveBy(0, -40);
             r.release();
         },
         {b, "value", e},
         static_cast<float>(40.0 * kCoef + 0.2f)},
        {"wheel inside a drag",
         0.2f,
         [](KnobRig& r) {
             r.press(kLButton);
             r.moveBy(0, -40);
             // The wheel inside a drag adds a second report to the open edit without a second
             // begin. The end of -1 skips the value check.
             EXPECT_TRUE(r.frame->onWheel(r.origin, 1.f, CButtonState(kLButton)));
             r.release();
         },
         {b, "value", "value", e},
         -1.f},
        // The gesture cut off (the editor closed, its window hidden): the edit ends
        // once, and nothing more of that gesture reaches the knob.
        {"drag cut off, then its lost moves and release",
         0.2f,
         [](KnobRig& r) {
             r.press(kLButton);
             r.moveBy(0, -40);
             // The cancel ends the edit. The later move and release add nothing, and the value
             // stays at the 40-pixel result.
             EXPECT_EQ(r.frame->onMouseCancel(), kMouseEventHandled);
             r.moveBy(0, -80);
             r.release();
         },
         {b, "value", e},
         static_cast<float>(40.0 * kCoef + 0.2f)},
        {"right-button click cut off",
         0.2f,
         [](KnobRig& r) {
             // A right-button press opened no edit, so its cancel has nothing to end.
             r.press(kRButton);
             r.frame->onMouseCancel();
             r.release();
         },
         {},
         0.2f},
        {"arrow key inside a drag",
         0.2f,
         [](KnobRig& r) {
             r.press(kLButton);
             // The key step of 0.1 (0.2 to 0.3) is reported inside the drag's edit, with no second
             // begin or end.
             VstKeyCode key{0, VKEY_UP, 0};
             EXPECT_EQ(r.frame->onKeyDown(key), 1);
             r.release();
         },
         {b, "value", e},
         0.3f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KnobRig rig(GetParam());
        // The default is set before setDrawn so every case starts from the same state.
        rig.knob->setDefaultValue(def);
        rig.setDrawn(c.start);
        c.act(rig);
        EXPECT_EQ(rig.log(), c.expected);
        // Cases with a negative end skip this check.
        if (c.end >= 0.f)
        {
            EXPECT_EQ(rig.knob->getValue(), c.end);
        }
        // The knob is idle again: a fresh press begins a new edit.
        rig.log().clear();
        // A plain click afterwards must log exactly one begin and one end; any state left from the
        // gesture would change that.
        rig.press(kLButton);
        rig.release();
        EXPECT_EQ(rig.log(), (std::vector<std::string>{b, e}));
    }
}

// A knob taken out of the frame during its drag (the editor closes) ends its edit
// before it goes.
TEST_P(KnobDragTest, RemovedDuringItsDragItEndsItsEdit)
{
    // The tag the rig gave this kind of knob.
    const int tag = GetParam() == Kind::Main ? 0 : 1;
    KnobRig rig(GetParam());
    rig.setDrawn(0.2f);
    rig.press(kLButton);
    rig.moveBy(0, -40);
    CControl* knob = rig.knob;
    // Holds the knob alive after removeView drops the frame's reference, so its log and getters
    // can still be read; the forget at the end balances this.
    knob->remember();
    EXPECT_TRUE(rig.frame->removeView(knob));
    EXPECT_EQ(rig.log(), (std::vector<std::string>{"begin " + std::to_string(tag), "value",
                                                   "end " + std::to_string(tag)}));
    // The frame no longer routes mouse events to the removed knob, so the release below adds
    // nothing.
    EXPECT_EQ(rig.frame->getMouseDownView(), nullptr);
    rig.release();
    EXPECT_EQ(rig.log().size(), 3u);
    knob->forget();
}

TEST_P(KnobDragTest, MovesWithoutAPressAreNotTaken)
{
    KnobRig rig(GetParam());
    // The point is given straight to the knob, with no press before it.
    CPoint where(100, 90);
    // Without a press the move is not taken. The release is taken, but neither it nor the
    // unmatched endEdit logs anything.
    EXPECT_EQ(rig.knob->onMouseMoved(where, CButtonState(kLButton)), kMouseEventNotHandled);
    EXPECT_EQ(rig.knob->onMouseUp(where, CButtonState(kLButton)), kMouseEventHandled);
    rig.knob->endEdit(); // unmatched: ignored
    EXPECT_TRUE(rig.log().empty());
    rig.press(kLButton);
    rig.release();
    // The knob still takes a normal click afterwards: one begin and one end.
    EXPECT_EQ(rig.log().size(), 2u);
}

// Expected values differ by kind: mainKnob for FvxCKnob and filmStripKnob for RangedCKnob.
struct StepCase
{
    const char* name;
    float start;
    std::function<bool(KnobRig&)> act;
    float mainKnob;
    float filmStripKnob;
};

TEST_P(KnobDragTest, WheelAndArrowKeysStepInOneEdit)
{
    auto wheel = [](float distance, int32_t buttons) {
        return [=](KnobRig& r) { return r.frame->onWheel(r.origin, distance, CButtonState(buttons)); };
    };
    auto key = [](unsigned char virt, unsigned char modifier) {
        return [=](KnobRig& r) {
            VstKeyCode code{0, virt, modifier};
            // onKeyDown returns 1 for a key it handled.
            return r.frame->onKeyDown(code) == 1;
        };
    };
    const std::vector<StepCase> cases = {
        {"wheel up", 0.5f, wheel(1.f, 0), 0.525f, 0.6f},
        {"wheel up with Shift", 0.5f, wheel(1.f, kShift), 0.5025f, 0.51f},
        {"wheel down", 0.5f, wheel(-1.f, 0), 0.475f, 0.4f},
        {"up arrow", 0.5f, key(VKEY_UP, 0), 0.6f, 0.6f},
        {"right arrow", 0.5f, key(VKEY_RIGHT, 0), 0.6f, 0.6f},
        {"down arrow", 0.5f, key(VKEY_DOWN, 0), 0.4f, 0.4f},
        {"left arrow with Shift", 0.5f, key(VKEY_LEFT, MODIFIER_SHIFT), 0.49f, 0.49f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KnobRig rig(GetParam());
        // Keys go to the focus view, so the knob needs focus before the arrow cases.
        rig.frame->setFocusView(rig.knob);
        rig.setDrawn(c.start);
        EXPECT_TRUE(c.act(rig));
        const float expected = GetParam() == Kind::Main ? c.mainKnob : c.filmStripKnob;
        EXPECT_EQ(rig.knob->getValue(), expected);
        const int tag = rig.knob->getTag();
        EXPECT_EQ(rig.log(), (std::vector<std::string>{"begin " + std::to_string(tag), "value",
                                                       "end " + std::to_string(tag)}));
    }
}

// At 1, the wheel and the up arrow still count as handled but report nothing and open no edit. A
// letter key is not handled and returns -1.
TEST_P(KnobDragTest, StepsAtTheEndReportNothing)
{
    KnobRig rig(GetParam());
    rig.frame->setFocusView(rig.knob);
    rig.setDrawn(1.f);
    EXPECT_TRUE(rig.frame->onWheel(rig.origin, 1.f, CButtonState()));
    VstKeyCode up{0, VKEY_UP, 0};
    EXPECT_EQ(rig.frame->onKeyDown(up), 1);
    VstKeyCode letter{'a', 0, 0};
    EXPECT_EQ(rig.frame->onKeyDown(letter), -1);
    EXPECT_TRUE(rig.log().empty());
    EXPECT_EQ(rig.knob->getValue(), 1.f);
}

TEST_P(KnobDragTest, DisabledMouseRefusesTheWheel)
{
    KnobRig rig(GetParam());
    rig.knob->setMouseEnabled(false);
    rig.setDrawn(0.5f);
    // Called on the knob directly, with the point in frame coordinates inside the knob.
    EXPECT_FALSE(rig.knob->onWheel(CPoint(100, 100), 1.f, CButtonState()));
    EXPECT_EQ(rig.knob->getValue(), 0.5f);
    EXPECT_TRUE(rig.log().empty());
}

TEST_P(KnobDragTest, AClickGivesTheFocus)
{
    KnobRig rig(GetParam());
    EXPECT_EQ(rig.frame->getFocusView(), nullptr);
    rig.press(kLButton);
    rig.release();
    EXPECT_EQ(rig.frame->getFocusView(), rig.knob);
}

// Runs every TEST_P for both kinds, named by kindName.
INSTANTIATE_TEST_SUITE_P(BothKnobs, KnobDragTest, testing::Values(Kind::Main, Kind::FilmStrip),
                         kindName);

// The main knob's handle: a 4-pixel line from the rim point to the centre.
TEST(FvxCKnob, HandlePointLies85PixelsFromTheCentre)
{
    // valueToPoint gives a point relative to the knob's own top-left corner, with the centre at
    // (91.5, 91.5) in a 182-pixel square. The rim point lies 85 pixels out: straight up at 0.5,
    // and down-left or down-right along the diagonals at 0 and 1, hence 85/√2 on each axis.
    FvxCKnob knob(CRect(80, 36, 262, 218), nullptr, 0, nullptr, nullptr, CPoint(0, 0), 0);
    EXPECT_EQ(knob.getInsetValue(), 6);
    knob.setValue(0.5f);
    CPoint p;
    knob.valueToPoint(p);
    EXPECT_NEAR(p.x, 91.5, 1e-4);
    EXPECT_NEAR(p.y, 91.5 - 85, 1e-4);
    knob.setValue(0.f); // lower left
    knob.valueToPoint(p);
    EXPECT_NEAR(p.x, 91.5 - 85 / std::sqrt(2.), 1e-4);
    EXPECT_NEAR(p.y, 91.5 + 85 / std::sqrt(2.), 1e-4);
    knob.setValue(1.f); // lower right
    knob.valueToPoint(p);
    EXPECT_NEAR(p.x, 91.5 + 85 / std::sqrt(2.), 1e-4);
    EXPECT_NEAR(p.y, 91.5 + 85 / std::sqrt(2.), 1e-4);
}

TEST(FvxCKnob, HandleColourFollowsTheZone)
{
    const CColor zone(40, 131, 255, 255);
    const CColor centre(138, 165, 185, 255);
    const CColor background(0, 0, 0, 255);
    struct Case
    {
        float value;
        CColor colour;
    };
    // The handle takes the centre colour at 0.5 and 0.55 and the zone colour at 0.44, 0.45 and
    // 0.56.
    const Case cases[] = {{0.44f, zone}, {0.45f, zone}, {0.5f, centre}, {0.55f, centre}, {0.56f, zone}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        RecordingEditorInterface editor;
        CFrame* frame = new CFrame(CRect(0, 0, 300, 260), nullptr, &editor);
        auto* knob = new FvxCKnob(CRect(80, 36, 262, 218), nullptr, 0, nullptr, nullptr, CPoint(0, 0), 0);
        frame->addView(knob);
        // Every case builds its own frame, so the pixels come from one drawing at one value.
        knob->setValue(c.value);
        frame->idle();
        EXPECT_FALSE(knob->isDirty());
        CPoint p;
        knob->valueToPoint(p);
        // Moves the rim point into frame coordinates.
        p.offset(80, 36);
        // The knob's centre in frame coordinates, rounded down to whole pixels.
        const CPoint centrePoint(80 + 91, 36 + 91);
        // Points along the line, from near the rim to the centre.
        for (double t : {0.1, 0.5, 0.9})
        {
            const double x = p.x + (centrePoint.x - p.x) * t;
            const double y = p.y + (centrePoint.y - p.y) * t;
            EXPECT_EQ(GuiTestSupport::framePixel(*frame, int(x), int(y)), c.colour) << t;
        }
        // Beyond the rim end and away from the line: the frame's background.
        const double ux = (p.x - centrePoint.x) / 85., uy = (p.y - centrePoint.y) / 85.;
        // Five pixels past the rim end, the handle is not drawn.
        EXPECT_EQ(GuiTestSupport::framePixel(*frame, int(p.x + ux * 5), int(p.y + uy * 5)), background);
        // Forty pixels from the centre on the opposite side, away from the line, shows the
        // background.
        EXPECT_EQ(GuiTestSupport::framePixel(*frame, int(centrePoint.x - ux * 40), int(centrePoint.y - uy * 40)),
                  background);
        frame->forget();
    }
}

TEST(FvxCKnob, RedrawsOnIdleAfterADragOnly)
{
    KnobRig rig(Kind::Main);
    rig.setDrawn(0.2f);
    const CColor zone(40, 131, 255, 255);
    const CColor centre(138, 165, 185, 255);
    // The handle's midpoint at 0.5 lies straight above the centre.
    const int x = 20 + 91, y = 20 + 49;
    // At 0.2 the handle lies elsewhere, so this pixel does not have the zone colour.
    EXPECT_NE(GuiTestSupport::framePixel(*rig.frame, x, y), zone);
    rig.press(kLButton);
    rig.moveBy(0, -120); // 0.2 + 0.3
    // The drag marks the knob dirty, but only the frame's idle draws it.
    EXPECT_TRUE(rig.knob->isDirty());
    EXPECT_NE(GuiTestSupport::framePixel(*rig.frame, x, y), centre) << "a drag does not draw";
    rig.frame->idle();
    EXPECT_EQ(GuiTestSupport::framePixel(*rig.frame, x, y), centre);
    rig.release();
}

// The film-strip knob shows frame floor(200 × value) of a strip of 201 frames.
class FilmStripTest : public testing::Test
{
protected:
    // Gives each of the 201 frames a distinct colour: red is the frame number and green is 255
    // minus it.
    static CColor colourOf(int frame)
    {
        return CColor(static_cast<uint8_t>(frame), static_cast<uint8_t>(255 - frame),
                      static_cast<uint8_t>((frame * 7) % 256), 255);
    }
    void SetUp() override
    {
        std::vector<CColor> colours;
        for (int i = 0; i < 201; ++i)
            colours.push_back(colourOf(i));
        // Writes the strip as resource 131 from the colour list, one frame per colour, each
        // kFrameHeight tall.
        folder.writeStrip(131, 40, kFrameHeight, colours);
        strip = new CBitmap(CResourceDescription(131));
        // Checks that the loaded strip holds exactly 201 frames before any knob uses it.
        ASSERT_EQ(strip->getHeight(), 201 * kFrameHeight);
        rig = std::make_unique<KnobRig>(Kind::FilmStrip, strip, kFrameHeight);
    }
    void TearDown() override
    {
        // The rig goes first, so the frame and knob are released before the strip.
        rig.reset();
        strip->forget();
    }
    // Samples a pixel halfway down the knob, where the current frame's colour shows.
    CColor shown() { return GuiTestSupport::framePixel(*rig->frame, 40, 20 + kFrameHeight / 2); }

    static constexpr int kFrameHeight = 12;
    GuiTestSupport::ResourceFolder folder;
    CBitmap* strip = nullptr;
    std::unique_ptr<KnobRig> rig;
};

TEST_F(FilmStripTest, ShowsTheFrameForTheValue)
{
    struct Case
    {
        float value;
        int frame;
    };
    // The step from frame 0 to frame 1 lies exactly between 0.005f and the next float above it;
    // 0.25 shows frame 50 and 1 shows the last frame.
    const Case cases[] = {
        {0.f, 0}, {0.005f, 0}, {std::nextafter(0.005f, 1.f), 1}, {0.5f, 100}, {1.f, 200}, {0.25f, 50},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        rig->knob->setValue(c.value);
        rig->frame->idle();
        EXPECT_EQ(shown(), colourOf(c.frame));
    }
}

TEST_F(FilmStripTest, DragsShowTheirFrames)
{
    rig->setDrawn(0.f);
    rig->press(kLButton);
    // 200 pixels up from 0 gives 0.5, which is frame 100. At 400 pixels the value is 1, which is
    // frame 200.
    rig->moveBy(0, -200);
    rig->frame->idle();
    EXPECT_EQ(shown(), colourOf(100));
    rig->moveBy(0, -400);
    rig->frame->idle();
    EXPECT_EQ(shown(), colourOf(200));
    rig->release();
}

// A frame height or a strip offset that no 32-bit integer holds cannot name a frame:
// the knob shows the first one rather than an offset cut to some other number.
TEST_F(FilmStripTest, OffsetsBeyond32BitsShowTheFirstFrame)
{
    // With a 2^24 height, frame 200 lies 200 × 16777216 = 3355443200 down, which is past 2^31.
    auto* knob = static_cast<RangedCKnob*>(rig->knob);
    const double heights[] = {
        2147483648.,     // one frame is already beyond 32 bits
        16777216.,       // one frame fits, frame 200 lies 200 of them down
        1e300,
    };
    for (double height : heights)
    {
        SCOPED_TRACE(height);
        // Restores a real height and shows frame 200 first, so a picture that failed to change
        // could not pass as frame 0.
        knob->setHeightOfOneImage(kFrameHeight);
        rig->setDrawn(1.f);
        ASSERT_EQ(shown(), colourOf(200));
        knob->setHeightOfOneImage(height);
        // Just below 1, so every height asks for a frame far down the strip.
        knob->setValue(std::nextafter(1.f, 0.f));
        rig->frame->idle();
        EXPECT_EQ(shown(), colourOf(0));
    }
}

TEST_F(FilmStripTest, SizeToFitTakesOneFrame)
{
    auto* knob = static_cast<RangedCKnob*>(rig->knob);
    // The knob shrinks to one frame: the strip's 40-pixel width and one 12-pixel frame, keeping
    // its top-left at (20, 20).
    EXPECT_TRUE(knob->sizeToFit());
    EXPECT_EQ(knob->getViewSize(), CRect(20, 20, 60, 20 + kFrameHeight));
}

} // namespace
