// The frame in a real X11 window (run under xvfb-run): events made with the XTest
// extension reach the knob, and the window shows what the frame drew.
#include "FvxCKnob.h"
#include "GuiTestSupport.h"
#include "X11Parent.h"
#include "vstgui.h"

#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace VSTGUI;

namespace {

struct Listener : IControlListener
{
    explicit Listener(std::vector<std::string>& log) : log(log) {}
    void valueChanged(CControl*) override { log.push_back("value"); }
    std::vector<std::string>& log;
};

class X11FrameTest : public X11ParentTest
{
protected:
    X11FrameTest() : X11ParentTest(100, 200, 300, 300, X11Parent::kNeedXTest) {}
    void TearDown() override
    {
        if (frame)
            frame->forget();
    }

    // The main knob (tag 0) top left and a second knob (tag 2) bottom right, both at
    // 0.2, in a frame embedded in `in` (the host's window when 0).
    FvxCKnob* openTwoKnobs(Window in = 0)
    {
        frame = new CFrame(CRect(0, 0, 240, 240), reinterpret_cast<void*>(in ? in : parent),
                           &editor);
        knob = new FvxCKnob(CRect(0, 0, 120, 120), &listener, 0, nullptr, nullptr, CPoint(0, 0), 0);
        knob->setValue(0.2f);
        frame->addView(knob);
        auto* other = new FvxCKnob(CRect(120, 120, 240, 240), &listener, 2, nullptr, nullptr,
                                   CPoint(0, 0), 0);
        other->setValue(0.2f);
        frame->addView(other);
        pumpUntil([] { return false; }, 150);
        return other;
    }

    // A press on the main knob and one move up, each handled.
    void startDragOnMainKnob()
    {
        const CPoint first = rootPoint(60, 60);
        moveTo(first);
        XTestFakeButtonEvent(display, 1, True, 0);
        XFlush(display);
        ASSERT_TRUE(pumpUntil([&] { return count("begin 0") == 1; }));
        moveTo(CPoint(first.x, first.y - 20));
        ASSERT_TRUE(pumpUntil([&] { return count("value") == 1; }));
    }

    // After the main knob's cut-off drag: the next drag is the second knob's alone, and
    // the main knob's one edit has ended once.
    void expectTheNextDragMovesOnlyTheSecondKnob(FvxCKnob* other)
    {
        const float kept = knob->getValue();
        dragSecondKnob();
        EXPECT_EQ(knob->getValue(), kept) << "the other knob's drag moved the first";
        EXPECT_GT(other->getValue(), 0.2f);
        EXPECT_EQ(count("begin 0"), 1u);
        EXPECT_EQ(count("end 0"), 1u);
    }

    // A drag up on the second knob (the pointer at (180, 180) of the frame); it must
    // begin and end its own edit.
    void dragSecondKnob()
    {
        const CPoint second = rootPoint(180, 180);
        moveTo(second);
        XTestFakeButtonEvent(display, 1, True, 0);
        XFlush(display);
        ASSERT_TRUE(pumpUntil([&] { return count("begin 2") == 1; })) << "the press went elsewhere";
        moveTo(CPoint(second.x, second.y - 40));
        XTestFakeButtonEvent(display, 1, False, 0);
        XFlush(display);
        ASSERT_TRUE(pumpUntil([&] { return count("end 2") == 1; }));
    }

    void openFrameWithKnob(float value)
    {
        frame = new CFrame(CRect(0, 0, 240, 240), reinterpret_cast<void*>(parent), &editor);
        knob = new FvxCKnob(CRect(20, 20, 202, 202), &listener, 0, nullptr, nullptr, CPoint(0, 0), 0);
        knob->setValue(value);
        frame->addView(knob);
        pumpUntil([] { return false; }, 150);
    }

    // Turns the main thread's loop as a host would, until `done` or the time is up.
    bool pumpUntil(const std::function<bool()>& done, int ms = 2000)
    {
        XFlush(display);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end)
        {
            frame->idle(); // also turns the run loop, as effEditIdle does
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    CPoint rootPoint(int x, int y)
    {
        const auto [rx, ry] = x11.onRoot(frame->getWindowId(), x, y);
        return CPoint(rx, ry);
    }

    void moveTo(const CPoint& p)
    {
        XTestFakeMotionEvent(display, -1, int(p.x), int(p.y), 0);
        XFlush(display);
        pumpUntil([] { return false; }, 15);
    }

    unsigned long windowPixel(int x, int y)
    {
        const std::optional<unsigned long> pixel = x11.pixel(frame->getWindowId(), x, y);
        EXPECT_TRUE(pixel.has_value());
        return pixel.value_or(0);
    }

    size_t count(const std::string& entry) const
    {
        return static_cast<size_t>(std::count(log.begin(), log.end(), entry));
    }

    struct Editor : VSTGUIEditorInterface
    {
        explicit Editor(std::vector<std::string>& log) : log(log) {}
        void beginEdit(int32_t index) override { log.push_back("begin " + std::to_string(index)); }
        void endEdit(int32_t index) override { log.push_back("end " + std::to_string(index)); }
        std::vector<std::string>& log;
    };

    std::vector<std::string> log;
    Editor editor{log};
    Listener listener{log};
    CFrame* frame = nullptr;
    FvxCKnob* knob = nullptr;
};

TEST_F(X11FrameTest, RealDragReachesTheKnobAndTheWindowShowsIt)
{
    openFrameWithKnob(0.2f);
    ASSERT_NE(frame->getWindowId(), 0u);

    const CPoint centre = rootPoint(111, 111);
    moveTo(centre);
    XTestFakeButtonEvent(display, 1, True, 0);
    XFlush(display);
    ASSERT_TRUE(pumpUntil([&] { return count("begin 0") == 1; }));
    for (int step = 1; step <= 12; ++step)
        moveTo(CPoint(centre.x, centre.y - 10 * step));
    XTestFakeButtonEvent(display, 1, False, 0);
    XFlush(display);
    ASSERT_TRUE(pumpUntil([&] { return count("end 0") == 1; }));

    EXPECT_EQ(log.front(), "begin 0");
    EXPECT_EQ(log.back(), "end 0");
    EXPECT_EQ(count("begin 0"), 1u);
    EXPECT_GE(count("value"), 1u);
    EXPECT_EQ(count("value") + 2, log.size());
    EXPECT_NEAR(knob->getValue(), 0.5f, 1e-6) << "120 pixels up from 0.2";

    // The window shows the handle in the centre colour, pointing straight up.
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(windowPixel(111, 60), 0x8aa5b9u);
    EXPECT_EQ(windowPixel(111, 160), 0x000000u);
    EXPECT_EQ(windowPixel(60, 60), 0x000000u);
}

// Moves, a press and more moves that reach the queue together are handled in order.
TEST_F(X11FrameTest, BurstOfMovesAroundAPressKeepsItsOrder)
{
    openFrameWithKnob(0.2f);
    const CPoint centre = rootPoint(111, 111);
    moveTo(rootPoint(150, 150));
    XTestFakeMotionEvent(display, -1, int(centre.x), int(centre.y), 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeMotionEvent(display, -1, int(centre.x), int(centre.y) - 60, 0);
    XTestFakeMotionEvent(display, -1, int(centre.x), int(centre.y) - 120, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    XSync(display, False);
    ASSERT_TRUE(pumpUntil([&] { return count("end 0") == 1; }));
    EXPECT_EQ(count("begin 0"), 1u);
    EXPECT_NEAR(knob->getValue(), 0.5f, 1e-6) << "120 pixels up from 0.2";
}

TEST_F(X11FrameTest, WheelFromTheServerAndKeysFromTheHostReachTheKnob)
{
    openFrameWithKnob(0.5f);
    const CPoint centre = rootPoint(111, 111);
    moveTo(centre);
    // Button 4 is one wheel step up.
    XTestFakeButtonEvent(display, 4, True, 0);
    XTestFakeButtonEvent(display, 4, False, 0);
    ASSERT_TRUE(pumpUntil([&] { return count("end 0") == 1; }));
    EXPECT_EQ(knob->getValue(), 0.525f);
    // A click gives the knob the focus; keys typed on the display stay the host's, and
    // the keys the host hands on reach the knob.
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    ASSERT_TRUE(pumpUntil([&] { return count("end 0") == 2; }));
    const KeyCode upKey = XKeysymToKeycode(display, XK_Up);
    XTestFakeKeyEvent(display, upKey, True, 0);
    XTestFakeKeyEvent(display, upKey, False, 0);
    EXPECT_FALSE(pumpUntil([&] { return count("end 0") == 3; }, 300));
    VstKeyCode up{0, VKEY_UP, 0};
    EXPECT_EQ(frame->onKeyDown(up), 1);
    ASSERT_TRUE(pumpUntil([&] { return count("end 0") == 3; }));
    EXPECT_EQ(knob->getValue(), 0.625f);
    EXPECT_EQ(log, (std::vector<std::string>{"begin 0", "value", "end 0", "begin 0", "end 0",
                                             "begin 0", "value", "end 0"}));
}

// Records the buttons and modifiers of each press.
struct PressProbe : CView
{
    explicit PressProbe(const CRect& r) : CView(r) {}
    CMouseEventResult onMouseDown(CPoint&, const CButtonState& buttons) override
    {
        presses.push_back(buttons());
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseUp(CPoint&, const CButtonState&) override { return kMouseEventHandled; }
    std::vector<int32_t> presses;
};

TEST_F(X11FrameTest, ButtonsModifiersAndDoubleClicks)
{
    frame = new CFrame(CRect(0, 0, 100, 100), reinterpret_cast<void*>(parent), &editor);
    auto* probe = new PressProbe(CRect(0, 0, 100, 100));
    frame->addView(probe);
    pumpUntil([] { return false; }, 100);
    moveTo(rootPoint(50, 50));
    auto click = [&](unsigned int button) {
        XTestFakeButtonEvent(display, button, True, 0);
        XTestFakeButtonEvent(display, button, False, 0);
    };
    auto key = [&](KeySym sym, bool down) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down, 0);
    };
    click(2);
    click(3);
    key(XK_Shift_L, true);
    click(1);
    key(XK_Shift_L, false);
    key(XK_Control_L, true);
    key(XK_Alt_L, true);
    click(3);
    key(XK_Alt_L, false);
    key(XK_Control_L, false);
    ASSERT_TRUE(pumpUntil([&] { return probe->presses.size() == 4; }));
    // Two quick presses of the left button: the second one is a double click.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    click(1);
    click(1);
    ASSERT_TRUE(pumpUntil([&] { return probe->presses.size() == 6; }));
    EXPECT_EQ(probe->presses, (std::vector<int32_t>{kMButton, kRButton, kLButton | kShift,
                                                    kRButton | kControl | kAlt, kLButton,
                                                    kLButton | kDoubleClick}));
}

// A host that hides its window in the middle of a drag (unmaps it, without closing
// the editor) takes the release away from us: the drag's edit ends when the window
// goes, and after the window comes back the next press goes to the knob under the
// pointer, not to the one whose gesture was cut off.
TEST_F(X11FrameTest, AWindowHiddenMidDragEndsTheGesture)
{
    FvxCKnob* other = openTwoKnobs();
    startDragOnMainKnob();
    if (HasFatalFailure())
        return;

    XUnmapWindow(display, parent);
    XSync(display, False);
    EXPECT_TRUE(pumpUntil([&] { return count("end 0") == 1; })) << "the cut-off drag never ended";
    XTestFakeButtonEvent(display, 1, False, 0);
    XMapWindow(display, parent);
    XSync(display, False);
    pumpUntil([] { return false; }, 100);

    expectTheNextDragMovesOnlyTheSecondKnob(other);
}

// The host hides its own window, above the one it gave the frame: neither the frame's
// window nor its parent is unmapped, and the release goes to no window of ours. The
// gesture ends once the button is up, and the next press is the next knob's.
TEST_F(X11FrameTest, AWindowAboveTheParentHiddenMidDragEndsTheGestureOnceTheButtonIsUp)
{
    FvxCKnob* other = openTwoKnobs(x11.makeChild(300, 300));
    startDragOnMainKnob();
    if (HasFatalFailure())
        return;

    XUnmapWindow(display, parent);
    XSync(display, False);
    pumpUntil([] { return false; }, 50);
    XTestFakeButtonEvent(display, 1, False, 0);
    XSync(display, False);
    EXPECT_TRUE(pumpUntil([&] { return count("end 0") == 1; }, 500))
        << "the drag whose release went elsewhere never ended";
    XMapWindow(display, parent);
    XSync(display, False);
    pumpUntil([] { return false; }, 50);

    expectTheNextDragMovesOnlyTheSecondKnob(other);
}

// As above, but the window is shown again and the next knob pressed before the editor
// is driven once more: the press itself, made with no button held, tells that the
// release of the gesture before it was lost.
TEST_F(X11FrameTest, APressAfterALostReleaseIsThePressOfTheViewUnderThePointer)
{
    FvxCKnob* other = openTwoKnobs(x11.makeChild(300, 300));
    startDragOnMainKnob();
    if (HasFatalFailure())
        return;
    const float kept = knob->getValue();

    XUnmapWindow(display, parent);
    XTestFakeButtonEvent(display, 1, False, 0);
    XMapWindow(display, parent);
    const CPoint second = rootPoint(180, 180);
    XTestFakeMotionEvent(display, -1, int(second.x), int(second.y), 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeMotionEvent(display, -1, int(second.x), int(second.y) - 40, 0);
    XSync(display, False);
    EXPECT_TRUE(pumpUntil([&] { return count("begin 2") == 1; })) << "the press went elsewhere";
    XTestFakeButtonEvent(display, 1, False, 0);
    XFlush(display);
    EXPECT_TRUE(pumpUntil([&] { return count("end 2") == 1; }));

    EXPECT_EQ(knob->getValue(), kept) << "the next knob's drag moved the first";
    EXPECT_GT(other->getValue(), 0.2f);
    EXPECT_EQ(count("end 0"), 1u);
    const auto ended = std::find(log.begin(), log.end(), "end 0");
    const auto begun = std::find(log.begin(), log.end(), "begin 2");
    EXPECT_LT(ended - log.begin(), begun - log.begin()) << "the first edit ended after the next began";
}

// Clicks made on another thread while the editor is driven without pause: whenever a
// release comes, even just as the editor asks the server whether a button is still
// held, it is the button's release and reports the press, never a gesture cut off.
TEST_F(X11FrameTest, EveryClickThatReachesTheWindowIsAClick)
{
    struct Clicks : IControlListener
    {
        void valueChanged(CControl* control) override
        {
            if (control->getValue() >= 0.5f)
                ++reported;
        }
        int reported = 0;
    } clicks;
    frame = new CFrame(CRect(0, 0, 240, 240), reinterpret_cast<void*>(parent), &editor);
    auto* button = new CKickButton(CRect(0, 0, 240, 240), &clicks, 7, 20, nullptr);
    frame->addView(button);
    pumpUntil([] { return false; }, 150);
    moveTo(rootPoint(100, 100));

    constexpr int kClicks = 200;
    std::atomic<bool> done{false};
    std::thread clicker([&] {
        Display* own = XOpenDisplay(nullptr);
        for (int i = 0; own && i < kClicks; ++i)
        {
            XTestFakeButtonEvent(own, 1, True, 0);
            XFlush(own);
            std::this_thread::sleep_for(std::chrono::microseconds(100 * (i % 20)));
            XTestFakeButtonEvent(own, 1, False, 0);
            XSync(own, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (own)
            XCloseDisplay(own);
        done = true;
    });
    while (!done.load())
        frame->idle();
    clicker.join();
    pumpUntil([&] { return count("end 7") == kClicks; }, 1000);
    EXPECT_EQ(clicks.reported, kClicks) << "clicks were taken for gestures cut off";
    EXPECT_EQ(count("begin 7"), size_t(kClicks));
    EXPECT_EQ(count("end 7"), size_t(kClicks));
}

TEST_F(X11FrameTest, ClosingTheFrameTakesItsWindowOut)
{
    openFrameWithKnob(0.5f);
    EXPECT_EQ(x11.children().size(), 1u);
    frame->forget();
    frame = nullptr;
    EXPECT_TRUE(x11.children().empty());
}

TEST_F(X11FrameTest, ParentThatIsNoWindowLeavesTheFrameOffscreen)
{
    const Window bogus = parent + 0x100000;
    frame = new CFrame(CRect(0, 0, 50, 50), reinterpret_cast<void*>(bogus), &editor);
    EXPECT_EQ(frame->getWindowId(), 0u);
    frame->idle();
}

} // namespace
