// The adapter's editor view when the host's threads take turns: a view attached on
// one thread and released on another leaves nothing of the host's loop with the kit.
// Run under ThreadSanitizer in CI.
#include "HostRunLoop.h"
#include "ViewSupport.h"

#include "runloop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

struct Ticks : VSTGUI::ITimerCallback
{
    void onTimer() override { ++calls; }
    int calls = 0;
};

TEST(ViewThreads, ReleasedOnAnotherThreadWhileAttachedUninstallsTheHostLoop)
{
    TestEditor* editor = nullptr;
    WrapPtr wrap = makeWrapWithEditor(&editor);
    FakePlugFrame plugFrame;
    ViewPtr view(wrap->createView("editor"));
    ASSERT_NE(view, nullptr);
    view->setFrame(&plugFrame);
    ASSERT_EQ(view->attached(nullptr, "X11EmbedWindowID"), kResultOk);
    EXPECT_TRUE(VSTGUI::RunLoop::get().hostDrives());
    std::thread([&] { view.reset(); }).join();
    ASSERT_FALSE(VSTGUI::RunLoop::get().hostDrives())
        << "the released view's host loop stayed installed";
    EXPECT_TRUE(plugFrame.timers.empty());
    EXPECT_TRUE(plugFrame.events.empty());

    // The kit's own loop drives its timers again.
    Ticks ticks;
    VSTGUI::RunLoop::get().addTimer(&ticks, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    VSTGUI::RunLoop::get().pump();
    EXPECT_EQ(ticks.calls, 1);
    VSTGUI::RunLoop::get().removeTimer(&ticks);
    EXPECT_EQ(editor->log, (std::vector<std::string>{"open"})) << "destruction does not close";
}

// The object behind an interface of a host loop handler.
FUnknown* object(FUnknown* face)
{
    void* obj = nullptr;
    if (face->queryInterface(FUnknown::iid, &obj) != kResultOk)
        return nullptr;
    auto* unknown = static_cast<FUnknown*>(obj);
    unknown->release();
    return unknown;
}

// A host whose runner thread still has the handlers in hand when its main thread
// unregisters them keeps its references on them, and the runner calls them late, after
// the view was attached again: the new registration gets handlers of its own, and the
// late calls turn nothing.
TEST(HostLoopThreads, AHandlerTheHostStillHoldsIsNotHandedOutAgain)
{
    FakePlugFrame host;
    host.keepHandlers = true;
    struct Source : VSTGUI::IEventCallback
    {
        void onEvent() override { ++calls; }
        std::atomic<int> calls{0};
    } source;
    VSTGUI::RunLoop::get().addEventHandler(&source, 0);
    HostRunLoop bridge(&host);
    ASSERT_TRUE(bridge.start());
    ASSERT_EQ(host.timers.size(), 1u);
    ASSERT_EQ(host.events.size(), 1u);
    Linux::ITimerHandler* oldTick = host.timers[0].handler;
    Linux::IEventHandler* oldWatcher = host.events[0].handler;
    bridge.stop();
    ASSERT_EQ(host.kept.size(), 2u) << "the host keeps its references";

    ASSERT_TRUE(bridge.start());
    ASSERT_EQ(host.timers.size(), 1u);
    ASSERT_EQ(host.events.size(), 1u);
    const std::vector<FUnknown*> held = {object(oldTick), object(oldWatcher)};
    for (FUnknown* handed : {object(host.timers[0].handler), object(host.events[0].handler)})
        for (FUnknown* old : held)
            EXPECT_NE(handed, old) << "a handler the host still holds was handed out again";

    const int before = source.calls;
    std::thread runner([&] {
        oldTick->onTimer();
        oldWatcher->onFDIsSet(0);
    });
    runner.join();
    EXPECT_EQ(source.calls, before) << "a late call turned the kit for the new registration";
    host.fireTimers();
    EXPECT_EQ(source.calls, before + 1) << "the new registration turns the kit";
    bridge.stop();
    VSTGUI::RunLoop::get().removeEventHandler(&source);
}

} // namespace
