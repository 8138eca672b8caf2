// The kit draws and runs timers on the main thread only; calls from other threads
// change nothing.
#include "GuiTestSupport.h"
#include "vstgui.h"

#include <gtest/gtest.h>

#include <thread>

using namespace VSTGUI;

namespace {

struct Counter : CBaseObject
{
    CMessageResult notify(CBaseObject*, IdStringPtr) override
    {
        ++fired;
        return kMessageNotified;
    }
    int fired = 0;
};

TEST(MainThreadOnly, OtherThreadsNeitherDrawNorRunTheLoop)
{
    RunLoop::get(); // this thread is the main thread
    GuiTestSupport::RecordingEditorInterface editor;
    CFrame* frame = new CFrame(CRect(0, 0, 60, 60), nullptr, &editor);
    auto* knob = new CKnob(CRect(0, 0, 60, 60), nullptr, 0, nullptr, nullptr);
    frame->addView(knob);
    Counter target;
    auto* running = new CVSTGUITimer(&target, 1, true);
    bool startedElsewhere = true;
    std::thread worker([&] {
        frame->idle();
        frame->paintPending();
        RunLoop::get().pump();
        CVSTGUITimer elsewhere(&target, 1);
        startedElsewhere = elsewhere.start();
    });
    worker.join();
    EXPECT_FALSE(startedElsewhere);
    EXPECT_TRUE(knob->isDirty()) << "nothing drawn on the worker";
    EXPECT_EQ(GuiTestSupport::framePixel(*frame, 30, 30).alpha, 0);
    EXPECT_EQ(target.fired, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    frame->idle();
    EXPECT_FALSE(knob->isDirty());
    EXPECT_EQ(GuiTestSupport::framePixel(*frame, 30, 30).alpha, 255);
    EXPECT_EQ(target.fired, 1);
    running->forget();
    frame->forget();
}

} // namespace
