// The adapter's editor view in a real X11 parent window (run under xvfb-run): the
// editor's window is embedded in the parent, the X connection and the timers run
// on the host's run loop, and a click made with XTest reaches the editor's control
// when the host's loop reports the connection readable.
#include "HostRunLoop.h"
#include "ViewSupport.h"
#include "X11Parent.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

class ViewX11 : public X11ParentTest
{
protected:
    ViewX11() : X11ParentTest(100, 200, 400, 300, X11Parent::kNeedXTest) {}
    void SetUp() override
    {
        X11ParentTest::SetUp();
        if (IsSkipped())
            return;
        wrap = makeWrapWithEditor(&editor);
    }
    void TearDown() override
    {
        view.reset();
        wrap.reset();
    }

    std::vector<Window> children() { return x11.children(); }

    // Lets the host's loop run (descriptor events, then timers unless `eventsOnly`)
    // until `done`, at most ~2 s.
    bool runHostLoopUntil(const std::function<bool()>& done, bool eventsOnly = false)
    {
        return plugFrame.runUntil(done, !eventsOnly);
    }

    WrapPtr wrap;
    TestEditor* editor = nullptr;
    FakePlugFrame plugFrame;
    ViewPtr view;
};

TEST_F(ViewX11, EmbedsIdlesTakesClicksAndLeaves)
{
    view.reset(wrap->createView("editor"));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    ASSERT_EQ(view->setFrame(&plugFrame), kResultTrue);
    ViewRect size;
    ASSERT_EQ(view->getSize(&size), kResultTrue);
    EXPECT_EQ(size.getWidth(), 300);
    EXPECT_EQ(size.getHeight(), 200);

    ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID),
              kResultOk);
    ASSERT_NE(editor->getFrame(), nullptr);
    const Window child = editor->getFrame()->getWindowId();
    ASSERT_NE(child, 0u) << "the editor's frame opened no window in the parent";
    EXPECT_EQ(children(), std::vector<Window>{child});
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, child, &attributes));
    // The window covers the host's larger window; the frame inside keeps the editor's size.
    EXPECT_EQ(attributes.width, 400);
    EXPECT_EQ(attributes.height, 300);
    EXPECT_EQ(editor->getFrame()->getViewSize(), VSTGUI::CRect(0, 0, 300, 200));

    // The host's loop watches the X connection's descriptor, and its tick turns the
    // kit's timers.
    ASSERT_EQ(plugFrame.events.size(), 1u);
    EXPECT_GE(plugFrame.events[0].fd, 0);
    EXPECT_EQ(plugFrame.timersWithInterval(HostRunLoop::kTickMs), 1u);
    EXPECT_EQ(plugFrame.timers.size(), 1u);

    // The frame is drawn into the window, and the view's timer idles the editor.
    const int idles = editor->idles;
    EXPECT_TRUE(runHostLoopUntil([&] {
        // the test editor's background (200, 30, 40)
        return x11.pixel(child, 280, 180) == 0xC81E28ul && editor->idles > idles;
    })) << "the window never showed the frame, or nothing idled the editor";

    // A click on the control with tag 0 at (20, 20) of the view.
    XTestFakeMotionEvent(display, DefaultScreen(display), 100 + 20, 200 + 20, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    ASSERT_NE(editor->knob, nullptr);
    // The descriptor alone brings it: the host reports the connection readable.
    EXPECT_TRUE(runHostLoopUntil([&] { return !editor->knob->presses.empty(); }, true))
        << "the click never reached the control";
    if (!editor->knob->presses.empty())
    {
        EXPECT_EQ(editor->knob->presses[0].x, 20);
        EXPECT_EQ(editor->knob->presses[0].y, 20);
    }
    ParamID tag = kNoParamId;
    EXPECT_EQ(static_cast<VST3WrapEditorView*>(view.get())->findParameter(20, 20, tag), kResultOk);
    EXPECT_EQ(tag, 0u);

    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(children().empty()) << "the editor's window stayed in the parent";
    EXPECT_TRUE(plugFrame.timers.empty());
    EXPECT_TRUE(plugFrame.events.empty());

    // Attached again: a new window, the loop registrations come back.
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID),
              kResultOk);
    EXPECT_EQ(children().size(), 1u);
    EXPECT_EQ(plugFrame.events.size(), 1u);
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(children().empty());

    view.reset();
    EXPECT_EQ(wrap->editorView, nullptr);
    EXPECT_EQ(plugFrame.refs, 1);
    EXPECT_EQ(editor->log, (std::vector<std::string>{"open", "close", "open", "close"}));
}

// A host loop that calls each handler from inside its registration and its removal:
// the kit's X connection is counted and complete before anything of it is
// registered, so such a call finds a connection in use, and the editor draws.
TEST_F(ViewX11, AHostLoopThatCallsHandlersWhileRegisteringThem)
{
    plugFrame.callOnRegister = true;
    view.reset(wrap->createView("editor"));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->setFrame(&plugFrame), kResultTrue);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID),
                  kResultOk);
        ASSERT_NE(editor->getFrame(), nullptr);
        const Window child = editor->getFrame()->getWindowId();
        ASSERT_NE(child, 0u);
        EXPECT_EQ(plugFrame.events.size(), 1u);
        EXPECT_TRUE(runHostLoopUntil([&] { return x11.pixel(child, 280, 180) == 0xC81E28ul; }))
            << "the window never showed the frame";
        EXPECT_EQ(view->removed(), kResultOk);
        EXPECT_TRUE(children().empty());
        EXPECT_TRUE(plugFrame.timers.empty());
        EXPECT_TRUE(plugFrame.events.empty());
    }
    view.reset();
}

} // namespace
