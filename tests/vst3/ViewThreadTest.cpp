// The adapter's editor view when the host's threads take turns: a view attached on
// one thread and released on another leaves nothing of the host's loop with the kit.
// Run under ThreadSanitizer in CI.
#include "ViewSupport.h"

#include "runloop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

} // namespace
