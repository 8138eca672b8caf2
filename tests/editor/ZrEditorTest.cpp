// The effect's editor on an offscreen frame: layout from the real bitmaps, the
// read-out and the zone light, values from the effect, edits to the host, the web
// button and the idle timer.
#include "ZrEditorFixture.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

using namespace VSTGUI;
using namespace ZrEditorFixture;

namespace {

// Returns null for a view that is not a control; the layout test asserts against null.
CControl* asControl(CView* view)
{
    return dynamic_cast<CControl*>(view);
}

TEST_F(EditorTest, CreatingTheEffectCallsNoHost)
{
    EXPECT_TRUE(Host::calls.empty());
    // The effect already holds this editor and advertises it through the effFlagsHasEditor flag.
    EXPECT_EQ(effect->getEditor(), editor);
    EXPECT_TRUE(effect->getAeffect()->flags & effFlagsHasEditor);
}

// A host sizes its window before the editor opens, and before any bitmap is loaded.
TEST_F(EditorTest, SizeIsFixedBeforeAnyOpen)
{
    ERect* r = nullptr;
    AEffect* a = effect->getAeffect();
    // The dispatcher writes a pointer to the editor's rectangle into r and returns 1.
    ASSERT_EQ(a->dispatcher(a, effEditGetRect, 0, 0, &r, 0.f), 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->top, 0);
    EXPECT_EQ(r->left, 0);
    EXPECT_EQ(r->bottom, 300);
    EXPECT_EQ(r->right, 340);
    // The size is known while no frame exists yet.
    EXPECT_EQ(frame(), nullptr);
    // Resource 128 is the background, and its size matches the rectangle reported.
    CBitmap background(CResourceDescription(128));
    EXPECT_EQ(background.getHeight(), 300) << "the committed background fills the editor";
    EXPECT_EQ(background.getWidth(), 340);
}

// The committed bitmaps fit the fixed places of the controls.
TEST_F(EditorTest, ControlsLieWhereTheBitmapsPutThem)
{
    CBitmap background(CResourceDescription(128)), led(CResourceDescription(129)),
        strip(CResourceDescription(131));
    const CCoord w = background.getWidth(), h = background.getHeight();
    ASSERT_GT(led.getHeight(), 0);
    ASSERT_GT(strip.getHeight(), 0);
    // The LED bitmap holds two pictures stacked vertically, and the strip holds 201 frames; knob
    // is the height of one frame.
    EXPECT_EQ(std::fmod(led.getHeight(), 2.), 0.) << "two equal pictures";
    EXPECT_EQ(std::fmod(strip.getHeight(), 201.), 0.) << "201 equal frames";
    const CCoord knob = strip.getHeight() / 201;

    open();
    EXPECT_EQ(frame()->getViewSize(), CRect(0, 0, w, h));
    ASSERT_NE(frame()->getBackground(), nullptr);
    EXPECT_EQ(frame()->getBackground()->getResourceDescription().id, 128);
    struct Row
    {
        int32_t tag;
        CRect size;
        bool mouse;
    };
    // In the order they were added: later ones lie above earlier ones.
    const std::vector<Row> rows = {
        {-1, CRect(138, 12, 206, 36), true},
        {7, CRect(w - 102, 0, w, 66), true},
        {5, CRect(114, 162, 114 + led.getWidth(), 162 + led.getHeight() / 2), false},
        {0, CRect(80, 36, 262, 218), true},
        {2, CRect(252, 216, 252 + strip.getWidth(), 216 + knob), true},
        {1, CRect(26, 216, 26 + strip.getWidth(), 216 + knob), true},
    };
    // Exactly six views, one for each row, so nothing else was added.
    ASSERT_EQ(frame()->getNbViews(), static_cast<int32_t>(rows.size()));
    const CRect all(0, 0, w, h);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE(rows[i].tag);
        // The views are taken in the order they were added and checked against the rows in that
        // order.
        CControl* c = asControl(frame()->getView(static_cast<int32_t>(i)));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getTag(), rows[i].tag);
        EXPECT_EQ(c->getViewSize(), rows[i].size);
        EXPECT_EQ(c->getMouseEnabled(), rows[i].mouse);
        // Clipping to the background leaves the rectangle unchanged only if it lies wholly inside.
        CRect inside(rows[i].size);
        inside.bound(all);
        EXPECT_EQ(inside, rows[i].size) << "inside the background";
    }
    EXPECT_EQ(editor->cutoffLabel->getListener(), nullptr);
    EXPECT_EQ(editor->cutoffLabel->getStyle(), kNoFrame);
    EXPECT_EQ(editor->cutoffLabel->getBackColor(), kTransparentCColor);
    EXPECT_EQ(editor->cutoffLabel->getFontColor(), kWhiteCColor);
    EXPECT_EQ(editor->cutoffLabel->getFont(), gNormalFont);
    EXPECT_EQ(editor->webButton->getBackground(), nullptr);
    // The main and reso knobs both default to the centre but drag at different zoom factors.
    EXPECT_EQ(editor->mainKnob->getDefaultValue(), 0.5f);
    EXPECT_EQ(editor->mainKnob->getZoomFactor(), 400.f);
    EXPECT_EQ(editor->resoKnob->getDefaultValue(), 0.5f);
    EXPECT_EQ(editor->resoKnob->getZoomFactor(), 1.5f);
    EXPECT_EQ(editor->driveKnob->getDefaultValue(), 0.f);
    // The drive knob is the film-strip knob, with one sub-pixmap per strip frame.
    EXPECT_EQ(editor->driveKnob->getNumSubPixmaps(), 201);
    EXPECT_EQ(editor->driveKnob->getHeightOfOneImage(), knob);
    // Every control reports its changes to the editor.
    for (CControl* c : {asControl(editor->mainKnob), asControl(editor->resoKnob),
                        asControl(editor->driveKnob), asControl(editor->zoneLed),
                        asControl(editor->webButton)})
        EXPECT_EQ(c->getListener(), editor);
}

TEST_F(EditorTest, OpensWithTheEffectsValues)
{
    effect->setParameter(0, 0.2f); // closed: stored, nothing shown
    effect->setParameter(1, 0.3f);
    effect->setParameter(2, 0.9f);
    // Opening reads the values the effect stored while closed, including the reso value at index
    // 2.
    open();
    EXPECT_EQ(editor->mainKnob->getValue(), 0.2f);
    EXPECT_EQ(editor->driveKnob->getValue(), 0.3f);
    EXPECT_EQ(editor->resoKnob->getValue(), 0.9f);
    EXPECT_EQ(light(), 1.f);
    // The effect's own text first (fraction dropped); the first idle puts the editor's.
    EXPECT_EQ(readOut(), "683");
    // Before the first idle, lastKnobValue is -1, so any real knob value counts as new; the idle
    // then records 0.2.
    EXPECT_EQ(editor->lastKnobValue, -1.f);
    editor->idle();
    EXPECT_EQ(readOut(), "684");
    EXPECT_EQ(editor->lastKnobValue, 0.2f);
}

TEST_F(EditorTest, FirstIdleReplacesTheCentreText)
{
    open();
    // The open editor shows "---" with the light off at the default of 0.5. The first idle
    // replaces it with " --- ", which has spaces around it.
    EXPECT_EQ(readOut(), "---");
    EXPECT_EQ(light(), 0.f);
    editor->idle();
    EXPECT_EQ(readOut(), " --- ");
}

TEST_F(EditorTest, ReadOutAndZoneLightFollowTheMainKnob)
{
    struct Row
    {
        float knob;
        const char* text;
        float light;
    };
    // The read-out shows " --- " for the whole of 0.45 to 0.55, ends included, while the light is
    // off only strictly inside that range. 0.4499999 reads as 10000, and the float just above 0.55
    // reads as 80.
    const Row rows[] = {
        {0.f, "80", 1.f},
        {1.f, "5000", 1.f},
        {0.4499999f, "10000", 1.f},
        {std::nextafter(0.55f, 1.f), "80", 1.f},
        {0.2f, "684", 1.f},
        {0.9f, "1995", 1.f},
        {0.45f, " --- ", 1.f}, // the centre for the read-out, lit for the light
        {0.5f, " --- ", 0.f},
        {0.55f, " --- ", 1.f},
        {std::nextafter(0.45f, 1.f), " --- ", 0.f},
        {std::nextafter(0.55f, 0.f), " --- ", 0.f},
        {0.05f, "137", 1.f},
    };
    open();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.knob);
        // Goes through the effect and then idles, as the host would.
        showKnob(row.knob);
        EXPECT_EQ(editor->mainKnob->getValue(), row.knob);
        EXPECT_EQ(readOut(), row.text);
        EXPECT_EQ(light(), row.light);
    }
}

TEST_F(EditorTest, UnchangedKnobChangesNoTextButIdlesTheFrame)
{
    open();
    showKnob(0.2f);
    // The text and light are set by hand, so any rewrite by idle would show.
    editor->cutoffLabel->setText("kept");
    editor->zoneLed->setValue(0.f);
    ASSERT_TRUE(editor->cutoffLabel->isDirty());
    editor->idle();
    EXPECT_EQ(readOut(), "kept");
    EXPECT_EQ(light(), 0.f);
    // The unchanged knob left the text and light alone, but the frame was still idled and drew the
    // dirty label.
    EXPECT_FALSE(editor->cutoffLabel->isDirty()) << "the frame drew it";
    EXPECT_FALSE(editor->zoneLed->isDirty());
}

// Inside doIdleStuff the frame is not idled, so what idle marked stays marked.
TEST_F(EditorTest, LightSwitchMarksTheMainKnobForRedrawing)
{
    struct Row
    {
        float from, to;
        bool switches;
    };
    // A row switches when the move crosses into or out of the light-off range, for example 0.2 to
    // 0.5 or 0.55 to 0.5. 0.5 to 0.52 stays inside, and 0.44 to 0.45 stays lit.
    const Row rows[] = {
        {0.2f, 0.5f, true},  {0.5f, 0.7f, true},   {0.5f, 0.55f, true}, {0.55f, 0.5f, true},
        {0.2f, 0.3f, false}, {0.5f, 0.52f, false}, {0.44f, 0.45f, false}, {0.9f, 0.1f, false},
    };
    open();
    // From here on the host answers audioMasterIdle by sending effEditIdle back to the effect.
    Host::idleTarget = effect->getAeffect();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.from << " -> " << row.to);
        showKnob(row.from);
        editor->mainKnob->setValue(row.to);
        frame()->idle(); // the knob is drawn at its new value; the read-out lags
        ASSERT_FALSE(editor->mainKnob->isDirty());
        const float before = light();
        Host::calls.clear();
        editor->doIdleStuff(); // the host answers with effEditIdle
        // doIdleStuff makes exactly one host call, the idle request.
        EXPECT_EQ(Host::calls.size(), 1u);
        EXPECT_EQ(light() != before, row.switches);
        // The knob is marked dirty exactly when the light switched, and because the frame was not
        // idled it stays marked.
        EXPECT_EQ(editor->mainKnob->isDirty(), row.switches);
        editor->idle();
        // A full idle draws it.
        EXPECT_FALSE(editor->mainKnob->isDirty());
    }
}

TEST_F(EditorTest, ValuesFromTheEffectWhileClosedChangeNothing)
{
    // Index 3 is not a knob, and the editor is closed, so neither call shows anything.
    editor->setParameter(3, 1.f);
    editor->setParameter(0, 0.3f);
    editor->idle();
    EXPECT_EQ(frame(), nullptr);
    open();
    // The knob shows the effect's stored value of 0.5, not the 0.3 the editor ignored.
    EXPECT_EQ(editor->mainKnob->getValue(), 0.5f) << "the effect's value, not the ignored one";
    editor->close();
    effect->setParameter(0, 0.8f);
    // After closing, the effect still takes values.
    EXPECT_EQ(effect->getParameter(0), 0.8f);
}

TEST_F(EditorTest, ValuesFromTheEffectWhileOpenShowAtOnce)
{
    open();
    editor->idle();
    Host::calls.clear();
    // A value given straight to the open editor moves the knob without setting the effect's
    // parameter or calling the host.
    editor->setParameter(1, 0.25f);
    EXPECT_EQ(editor->driveKnob->getValue(), 0.25f);
    EXPECT_EQ(effect->getParameter(1), 0.f) << "no call back into the effect";
    EXPECT_TRUE(Host::calls.empty());

    effect->setParameter(2, 0.7f); // the effect passes it on
    EXPECT_EQ(editor->resoKnob->getValue(), 0.7f);
    effect->setParameter(0, 0.9f);
    EXPECT_EQ(editor->mainKnob->getValue(), 0.9f);
    // The knob moves at once, but the read-out keeps its text until the next idle.
    EXPECT_EQ(readOut(), " --- ") << "the read-out follows at the next idle";
    editor->idle();
    EXPECT_EQ(readOut(), "1995");

    // Out of range is limited; no index beyond the knobs, and no NaN, moves anything.
    editor->setParameter(1, 3.f);
    // 3 is limited to 1.
    EXPECT_EQ(editor->driveKnob->getValue(), 1.f);
    editor->setParameter(3, 0.f);
    editor->setParameter(7, 0.f);
    editor->setParameter(-1, 0.f);
    // None of the bad indices or the NaN changes a knob or reaches the host.
    editor->setParameter(0, std::nanf(""));
    EXPECT_EQ(editor->mainKnob->getValue(), 0.9f);
    EXPECT_EQ(editor->resoKnob->getValue(), 0.7f);
    EXPECT_TRUE(Host::calls.empty());
}

TEST_F(EditorTest, DragsBecomeAutomatedEdits)
{
    open();
    editor->idle();
    struct Row
    {
        int32_t tag;
        CControl* knob;
    };
    // Tags: main 0, drive 1, reso 2.
    const Row rows[] = {{0, editor->mainKnob}, {2, editor->resoKnob}, {1, editor->driveKnob}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.tag);
        Host::calls.clear();
        const float start = row.knob->getValue();
        CPoint where = row.knob->getViewSize().getCenter();
        // Presses the knob's centre and drags it 40 pixels up, so its value must rise.
        EXPECT_EQ(frame()->onMouseDown(where, CButtonState(kLButton)), kMouseEventHandled);
        CPoint up(where.x, where.y - 40);
        frame()->onMouseMoved(up, CButtonState(kLButton));
        frame()->onMouseUp(up, CButtonState(kLButton));
        const float value = row.knob->getValue();
        EXPECT_GT(value, start);
        EXPECT_EQ(effect->getParameter(row.tag), value);
        const std::vector<HostCall> expected = {{audioMasterBeginEdit, row.tag, 0.f},
                                                {audioMasterAutomate, row.tag, value},
                                                {audioMasterEndEdit, row.tag, 0.f}};
        // A drag reaches the host as begin edit, one automate call with the final value, then end
        // edit, all for the knob's tag.
        EXPECT_EQ(Host::calls, expected);
    }
    // The main knob's default-value click (the Control key) resets it to the centre.
    Host::calls.clear();
    CPoint centre = editor->mainKnob->getViewSize().getCenter();
    frame()->onMouseDown(centre, CButtonState(kLButton | kControl));
    EXPECT_EQ(effect->getParameter(0), 0.5f);
    // The reset is one begin, one automate and one end, all sent during the press.
    EXPECT_EQ(Host::calls.size(), 3u);
    editor->idle();
    EXPECT_EQ(readOut(), " --- ");
}

TEST_F(EditorTest, WebButtonOpensThePageOnlyForAOne)
{
    open();
    struct Row
    {
        CControl* control;
        float value;
        size_t opened;
    };
    // Reading the rows, the page opens for 1 and 0.5 but not for 0 or 0.4, and a value of 1 from
    // the LED opens nothing.
    const Row rows[] = {
        {editor->webButton, 1.f, 1}, {editor->webButton, 0.f, 0}, {editor->webButton, 0.5f, 1},
        {editor->webButton, 0.4f, 0}, {editor->zoneLed, 1.f, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.control->getTag() << " " << row.value);
        gOpened.clear();
        Host::calls.clear();
        row.control->setValue(row.value);
        editor->valueChanged(row.control);
        EXPECT_EQ(gOpened.size(), row.opened);
        // valueChanged itself never calls the host.
        EXPECT_TRUE(Host::calls.empty());
    }
}

TEST_F(EditorTest, AClickOnTheWebButtonIsOneEditWithIndexSeven)
{
    open();
    gOpened.clear();
    Host::calls.clear();
    // Ten pixels in from the top-right corner, inside the web button's rectangle.
    CPoint where(frame()->getViewSize().getWidth() - 10, 10);
    frame()->onMouseDown(where, CButtonState(kLButton));
    EXPECT_TRUE(gOpened.empty()) << "not before the release";
    frame()->onMouseUp(where, CButtonState(kLButton));
    EXPECT_EQ(gOpened, std::vector<std::string>{"https://www.ostrevan.com"});
    const std::vector<HostCall> expected = {{audioMasterBeginEdit, 7, 0.f},
                                            {audioMasterEndEdit, 7, 0.f}};
    // A click on the button is an edit with index 7 and no automate call, and it leaves parameter
    // 0 alone.
    EXPECT_EQ(Host::calls, expected);
    EXPECT_EQ(effect->getParameter(0), 0.5f);

    // Released off the button: no page.
    gOpened.clear();
    frame()->onMouseDown(where, CButtonState(kLButton));
    // Off the button, near the bottom-left of the editor.
    CPoint away(10, 290);
    frame()->onMouseMoved(away, CButtonState(kLButton));
    frame()->onMouseUp(away, CButtonState(kLButton));
    EXPECT_TRUE(gOpened.empty());

    // Closed: nothing opens, whatever reports.
    editor->close();
    // A button with the web button's tag reports a 1 after close, and no page opens.
    auto* loose = new CKickButton(CRect(0, 0, 10, 10), editor, 7, 10, nullptr);
    loose->setValue(1.f);
    editor->valueChanged(loose);
    loose->forget();
    EXPECT_TRUE(gOpened.empty());
}

TEST_F(EditorTest, TimerPeriodFollowsOpenAndClose)
{
    ASSERT_NE(editor->idleTimer, nullptr);
    EXPECT_TRUE(editor->idleTimer->isRunning());
    // The timer runs even before open, every 50 ms; it speeds up to 15 ms while open and slows to
    // 150 ms after close.
    EXPECT_EQ(editor->idleTimer->getFireTime(), 50u);
    open();
    EXPECT_EQ(editor->idleTimer->getFireTime(), 15u);
    editor->close();
    EXPECT_EQ(editor->idleTimer->getFireTime(), 150u);
    EXPECT_TRUE(editor->idleTimer->isRunning());
    open();
    EXPECT_EQ(editor->idleTimer->getFireTime(), 15u);
}

// A gesture cut off in the middle: the editor closed with the button still held (a host
// that removes the view, or sends effEditClose), or the window system cancelling it with
// the editor open (a window above the editor hidden, the grab lost). The host hears the
// end of the edit; a cut-off click on the web button opens no page. The effect
// destroyed mid-drag tells the host nothing.
TEST_F(EditorTest, AGestureCutOffEndsItsEditAndOpensNoPage)
{
    using Calls = std::vector<std::pair<VstInt32, VstInt32>>; // opcode, index
    constexpr VstInt32 begin = audioMasterBeginEdit;
    constexpr VstInt32 automate = audioMasterAutomate;
    constexpr VstInt32 end = audioMasterEndEdit;
    struct Case
    {
        const char* what;
        CPoint press;
        Calls expected;
    };
    // The press points are the centres of the main and drive knobs and a point near the web
    // button's top-right corner.
    const Case cases[] = {
        {"main knob", CPoint(171, 127), {{begin, 0}, {automate, 0}, {end, 0}}},
        {"drive knob", CPoint(56, 246), {{begin, 1}, {automate, 1}, {end, 1}}},
        {"web button", CPoint(330, 10), {{begin, 7}, {end, 7}}},
    };
    for (bool closing : {true, false})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(closing ? "the editor closed" : "cancelled, the editor open");
            open();
            Host::calls.clear();
            gOpened.clear();
            CPoint where = c.press;
            frame()->onMouseDown(where, CButtonState(kLButton));
            // Up by 20 pixels: still on the web button, whose press stays armed.
            CPoint moved(where.x, where.y - 20 > 0 ? where.y - 20 : where.y + 20);
            frame()->onMouseMoved(moved, CButtonState(kLButton));
            // One pass ends the gesture by closing the editor, the other by cancelling the mouse
            // with the editor still open.
            if (closing)
                editor->close();
            else
                frame()->onMouseCancel();
            Calls calls;
            for (const HostCall& call : Host::calls)
                calls.emplace_back(call.opcode, call.index);
            // Each knob's edit ends exactly once; the web button's edit has no automate call.
            EXPECT_EQ(calls, c.expected);
            EXPECT_TRUE(gOpened.empty()) << "a cut-off click opens no page";
            // The cancelled pass closes the editor itself, so the next case opens a fresh one.
            if (!closing)
                editor->close();
        }
    }

    open();
    CPoint where(171, 127);
    frame()->onMouseDown(where, CButtonState(kLButton));
    CPoint moved(171, 100);
    frame()->onMouseMoved(moved, CButtonState(kLButton));
    Host::calls.clear();
    delete effect; // closes the editor that nobody closed
    effect = nullptr;
    editor = nullptr;
    // Destroying the effect with a drag still live sends no calls at all, not even the end of the
    // edit.
    EXPECT_TRUE(Host::calls.empty()) << "the host heard from an effect it is destroying";
}

TEST_F(EditorTest, TimerIdlesTheOpenEditor)
{
    open();
    editor->mainKnob->setValue(0.2f);
    // One millisecond short of the 15 ms period, so the pump fires nothing.
    gNow += 14;
    RunLoop::get().pump(editor->loopOwner());
    EXPECT_EQ(readOut(), "---");
    gNow += 1;
    // At 15 ms a pump with no owner still leaves the editor's timer alone; only the pump for
    // editor->loopOwner() fires it.
    RunLoop::get().pump();
    EXPECT_EQ(readOut(), "---") << "a turn for nobody in particular fires no editor's timer";
    RunLoop::get().pump(editor->loopOwner());
    EXPECT_EQ(readOut(), "684");
    // The timer also idled the frame, so the knob was drawn.
    EXPECT_FALSE(editor->mainKnob->isDirty()) << "the frame was idled too";
    const char sameText[] = "timer fired";
    // notify compares the message pointer, not its text: equal text at another address is unknown.
    EXPECT_EQ(editor->notify(editor->idleTimer, sameText), kMessageUnknown)
        << "the message is the timer's own pointer";
    EXPECT_EQ(editor->notify(editor->idleTimer, CVSTGUITimer::kMsgTimer), kMessageNotified);
}

TEST_F(EditorTest, CloseWithoutAFrameOnlyChangesPeriodAndFlag)
{
    // Close with no open frame changes only the period and the flag. Closing twice, idling and
    // setting a value then touch no control.
    editor->close();
    EXPECT_EQ(editor->idleTimer->getFireTime(), 150u);
    EXPECT_FALSE(editor->editorOpen);
    EXPECT_EQ(frame(), nullptr);
    editor->close();
    editor->idle();
    editor->setParameter(0, 0.1f);
    open();
    EXPECT_TRUE(editor->editorOpen);
    editor->close();
    EXPECT_FALSE(editor->editorOpen);
    EXPECT_EQ(frame(), nullptr);
    editor->idle(); // no control is touched after close
}

TEST_F(EditorTest, OpeningAgainReplacesTheFrameAndDestroyingClosesIt)
{
    open();
    CFrame* first = frame();
    first->remember();
    // Opening again empties and releases the first frame; the remember above keeps it readable.
    open();
    EXPECT_NE(frame(), nullptr);
    EXPECT_EQ(first->getNbViews(), 0) << "the first frame was emptied and released";
    first->forget();
    // The new frame holds all six controls.
    EXPECT_EQ(frame()->getNbViews(), 6);
    delete effect; // still open: the editor closes its frame (ASan sees a leak otherwise)
    effect = nullptr;
    editor = nullptr;
}

// Without its bitmaps the editor keeps its size and its controls' places and draws
// a plain background: a host never gets a 0 by 0 editor.
TEST_F(EditorTest, MissingBitmapsKeepTheSizeAndDrawAPlainBackground)
{
    // Rebuilds the effect while an empty ResourceFolder exists, so the editor opens without its
    // bitmaps.
    destroy();
    GuiTestSupport::ResourceFolder empty;
    create();
    ERect* r = nullptr;
    ASSERT_TRUE(editor->getRect(&r));
    EXPECT_EQ(r->bottom, 300);
    EXPECT_EQ(r->right, 340);
    open();
    EXPECT_EQ(frame()->getViewSize(), CRect(0, 0, 340, 300));
    // The LED and both film-strip knobs keep their places and sizes without bitmaps.
    EXPECT_EQ(editor->zoneLed->getViewSize(), CRect(114, 162, 128, 176));
    EXPECT_EQ(editor->driveKnob->getViewSize(), CRect(26, 216, 86, 276));
    EXPECT_EQ(editor->resoKnob->getViewSize(), CRect(252, 216, 312, 276));
    showKnob(0.2f);
    // The read-out still works without bitmaps.
    EXPECT_EQ(readOut(), "684");
    // Points across the editor, including ones on controls, all show the frame's plain background
    // colour.
    for (const CPoint& p : {CPoint(5, 5), CPoint(120, 170), CPoint(50, 250), CPoint(335, 295)})
        EXPECT_EQ(GuiTestSupport::framePixel(*frame(), p.x, p.y), frame()->getBackgroundColor());
    editor->close();
}

// A stand-in xdg-open, first on the PATH, writes down the arguments it got.
TEST(ZrEditorWebPage, XdgOpenGetsTheAddressAsItsOnlyArgument)
{
    GuiTestSupport::ResourceFolder dir;
    const std::string script = dir.path + "/xdg-open";
    const std::string record = dir.path + "/args";
    {
        std::ofstream out(script);
        // The script writes the argument count and then each argument on its own line, into a
        // temporary file that it then renames. The test therefore never reads a half-written
        // record.
        out << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << record << ".tmp'\nmv '" << record
            << ".tmp' '" << record << "'\n";
    }
    // The script must be executable for a PATH lookup to run it.
    ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", (dir.path + ":" + saved).c_str(), 1);

    // Were a shell to read the address, it would create the file x.
    const std::string address = "https://www.ostrevan.com/a b;touch '" + dir.path + "/x'";
    ZrEditor::openWithXdgOpen(address.c_str());
    std::string got;
    // openWithXdgOpen may return before the script has run, so the test polls for up to 500 × 10
    // ms.
    for (int i = 0; i < 500 && got.empty(); ++i)
    {
        std::ifstream in(record);
        std::stringstream text;
        text << in.rdbuf();
        got = text.str();
        if (got.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::setenv("PATH", saved.c_str(), 1);
    // Exactly one argument, the whole address unchanged, spaces and semicolon included.
    EXPECT_EQ(got, "1\n" + address + "\n");
    struct stat st{};
    // The file x would exist only if the address had been read as a command.
    EXPECT_NE(::stat((dir.path + "/x").c_str(), &st), 0) << "no shell ran the address";
}

} // namespace
