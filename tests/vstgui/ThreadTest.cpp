// The kit's threads: any thread may open frames, draw and turn the loop, one at a
// time, holding the kit meanwhile; timers and event sources may be added and removed
// on any thread, and a removed callback is never called once its removal returns.
#include "GuiTestSupport.h"
#include "vstgui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace VSTGUI;

namespace {

using namespace std::chrono_literals;

struct Counter : CBaseObject
{
    CMessageResult notify(CBaseObject*, IdStringPtr) override
    {
        ++fired;
        return kMessageNotified;
    }
    std::atomic<int> fired{0};
};

template <class F>
void onAnotherThread(F f)
{
    std::thread worker(f);
    worker.join();
}

TEST(KitThread, AnyThreadDrawsAndTurnsTheLoopWithTheKit)
{
    GuiTestSupport::RecordingEditorInterface editor;
    CFrame* frame = new CFrame(CRect(0, 0, 60, 60), nullptr, &editor);
    ASSERT_TRUE(frame->isOpen());
    EXPECT_FALSE(RunLoop::get().isMainThread()) << "made, the frame holds nothing";
    auto* knob = new CKnob(CRect(0, 0, 60, 60), nullptr, 0, nullptr, nullptr);
    frame->addView(knob);
    Counter target;
    CVSTGUITimer* elsewhere = nullptr;
    bool heldInside = false;
    bool heldElsewhere = true;
    onAnotherThread([&] {
        {
            KitLock hold;
            heldInside = RunLoop::get().isMainThread();
        }
        heldElsewhere = RunLoop::get().isMainThread();
        // The frame's editor owns the timer: the frame's idle turns the loop for it.
        elsewhere = new CVSTGUITimer(&target, 1, true,
                                     static_cast<VSTGUIEditorInterface*>(&editor));
        std::this_thread::sleep_for(3ms);
        frame->idle(); // pumps the loop, then draws
    });
    EXPECT_TRUE(heldInside);
    EXPECT_FALSE(heldElsewhere);
    EXPECT_FALSE(knob->isDirty()) << "drawn on the worker";
    EXPECT_EQ(GuiTestSupport::framePixel(*frame, 30, 30).alpha, 255);
    EXPECT_EQ(target.fired, 1) << "the timer fired on the worker's pump";
    RunLoop::get().lockKit(); // another thread's pump waits meanwhile
    bool pumped = false;
    std::thread worker([&] {
        std::this_thread::sleep_for(3ms);
        RunLoop::get().pump(static_cast<VSTGUIEditorInterface*>(&editor));
        pumped = true;
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(target.fired, 1);
    RunLoop::get().unlockKit();
    worker.join();
    EXPECT_TRUE(pumped);
    EXPECT_EQ(target.fired, 2);
    onAnotherThread([&] { elsewhere->forget(); });
    frame->forget();
}

// Frames of editors opened on several threads at once, each drawn on its own.
TEST(KitThread, FramesOpenOnSeveralThreadsAtOnce)
{
    GuiTestSupport::RecordingEditorInterface editor;
    CFrame* first = new CFrame(CRect(0, 0, 10, 10), nullptr, &editor);
    first->setBackgroundColor(kRedCColor);
    bool secondOpen = false;
    CColor secondPixel;
    onAnotherThread([&] {
        CFrame* second = new CFrame(CRect(0, 0, 10, 10), nullptr, &editor);
        secondOpen = second->isOpen();
        second->setBackgroundColor(kGreenCColor);
        second->idle();
        secondPixel = GuiTestSupport::framePixel(*second, 5, 5);
        second->forget();
    });
    EXPECT_TRUE(first->isOpen());
    EXPECT_TRUE(secondOpen);
    EXPECT_EQ(secondPixel, kGreenCColor);
    first->idle();
    EXPECT_EQ(GuiTestSupport::framePixel(*first, 5, 5), kRedCColor);
    first->forget();
}

// Records calls that come after the owner said the callback was gone.
struct Probe : ITimerCallback, IEventCallback
{
    void onTimer() override { hit(); }
    void onEvent() override { hit(); }
    void hit()
    {
        if (gone.load())
            ++late;
        ++calls;
        std::this_thread::sleep_for(20us); // widens the window for a removal to meet a call
    }
    std::atomic<bool> gone{false};
    std::atomic<int> late{0};
    std::atomic<int> calls{0};
};

// A callback runs on the loop's thread while a worker removes it: the removal
// returns only after the call has ended, and the callback is not called again.
// The callback holds until the remover is known to wait, then checks.
TEST(KitThread, RemovedCallbacksAreNeverCalledAfterRemovalReturns)
{
    struct Holder : ITimerCallback, IEventCallback
    {
        void onTimer() override { hold(); }
        void onEvent() override { hold(); }
        void hold()
        {
            ++calls;
            if (removed.load())
                ++late;
            if (calls > 1)
                return;
            entered = true;
            const auto end = std::chrono::steady_clock::now() + 10s;
            while (RunLoop::get().waitingRemovals() == 0 && std::chrono::steady_clock::now() < end)
                std::this_thread::yield();
            sawWaiting = RunLoop::get().waitingRemovals() > 0;
            returnedDuringCall = removed.load();
        }
        std::atomic<bool> entered{false};
        std::atomic<bool> removed{false};
        std::atomic<int> calls{0};
        std::atomic<int> late{0};
        bool sawWaiting = false;
        bool returnedDuringCall = false;
    };
    for (const bool timer : {true, false})
    {
        SCOPED_TRACE(timer ? "timer" : "event source");
        Holder holder;
        if (timer)
            RunLoop::get().addTimer(&holder, 1);
        else
            RunLoop::get().addEventHandler(&holder, 0);
        std::thread remover([&] {
            while (!holder.entered.load())
                std::this_thread::yield();
            EXPECT_TRUE(timer ? RunLoop::get().removeTimer(&holder)
                              : RunLoop::get().removeEventHandler(&holder));
            holder.removed = true;
        });
        // The pump that makes the holding call returns after it; then nothing
        // competes with the remover for the kit.
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!holder.entered.load() && std::chrono::steady_clock::now() < end)
            RunLoop::get().pump();
        remover.join();
        std::this_thread::sleep_for(3ms);
        RunLoop::get().pump();
        EXPECT_TRUE(holder.sawWaiting) << "the removal never waited for the running call";
        EXPECT_FALSE(holder.returnedDuringCall) << "the removal returned while the call ran";
        EXPECT_EQ(holder.late, 0);
        EXPECT_EQ(holder.calls, 1);
    }
}

// Timers and event sources added, removed and freed on workers while the loop's
// thread pumps without pause.
TEST(KitThread, CallbacksAddedAndRemovedOnWorkersWhileTheLoopPumps)
{
    std::atomic<bool> stop{false};
    std::atomic<int> lateTimers{0};
    std::deque<Probe> probes; // kept alive to see late calls without undefined behaviour
    std::mutex probesMutex;
    auto newProbe = [&]() -> Probe& {
        std::lock_guard<std::mutex> lock(probesMutex);
        return probes.emplace_back();
    };
    auto worker = [&](int seed) {
        for (int round = 0; round < 150; ++round)
        {
            Probe& timerProbe = newProbe();
            Probe& sourceProbe = newProbe();
            RunLoop::get().addTimer(&timerProbe, 1);
            RunLoop::get().addEventHandler(&sourceProbe, 0);
            std::this_thread::sleep_for(std::chrono::microseconds(50 + (round * seed) % 900));
            EXPECT_TRUE(RunLoop::get().removeTimer(&timerProbe));
            timerProbe.gone = true;
            EXPECT_TRUE(RunLoop::get().removeEventHandler(&sourceProbe));
            sourceProbe.gone = true;
            // A kit timer freed for real: its target must not hear of it again.
            struct Target : CBaseObject
            {
                CMessageResult notify(CBaseObject*, IdStringPtr) override
                {
                    if (released->load())
                        ++*late;
                    return kMessageNotified;
                }
                std::atomic<bool>* released;
                std::atomic<int>* late;
            };
            std::atomic<bool> released{false};
            Target target;
            target.released = &released;
            target.late = &lateTimers;
            auto* timer = new CVSTGUITimer(&target, 1, true);
            std::this_thread::sleep_for(std::chrono::microseconds(100 + (round * seed) % 700));
            timer->forget();
            released = true;
            std::this_thread::sleep_for(1500us); // longer than a period: a late call would come
        }
    };
    std::thread a(worker, 7), b(worker, 13);
    std::thread stopper([&] {
        a.join();
        b.join();
        stop = true;
    });
    while (!stop.load())
        RunLoop::get().pump();
    stopper.join();
    int late = 0, calls = 0;
    for (const Probe& p : probes)
    {
        late += p.late;
        calls += p.calls;
    }
    EXPECT_EQ(late, 0);
    EXPECT_EQ(lateTimers.load(), 0);
    EXPECT_GT(calls, 0) << "the callbacks did run while registered";
}

// A callback may remove itself, and others, while it runs; nothing waits for itself.
TEST(KitThread, ACallbackRemovesItselfAndAnotherWithoutWaiting)
{
    struct SelfRemover : ITimerCallback
    {
        void onTimer() override
        {
            ++calls;
            RunLoop::get().removeTimer(other);
            RunLoop::get().removeTimer(this);
        }
        ITimerCallback* other = nullptr;
        int calls = 0;
    };
    Probe other;
    auto first = std::make_unique<SelfRemover>();
    auto second = std::make_unique<SelfRemover>();
    first->other = &other;
    second->other = &other;
    RunLoop::get().addTimer(first.get(), 1);
    RunLoop::get().addTimer(&other, 1);
    RunLoop::get().addTimer(second.get(), 1);
    std::this_thread::sleep_for(3ms);
    RunLoop::get().pump();
    std::this_thread::sleep_for(3ms);
    RunLoop::get().pump();
    EXPECT_EQ(first->calls, 1);
    EXPECT_EQ(second->calls, 1);
    EXPECT_EQ(other.calls, 0) << "removed by the first before its turn";
}

// Runs `f` on a worker and waits at most `seconds` for it; a worker still stuck then
// is left to finish once the test lets go of what it waits for.
template <class F>
bool finishesSoon(std::thread& worker, F f, int seconds = 10)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    worker = std::thread([f, done] {
        f();
        done->store(true);
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done->load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    return done->load();
}

// A thread that waits for the kit gets it before the holder, which lets go and asks
// again at once, has it back.
TEST(KitThread, WaitingThreadsTakeTheKitInTurn)
{
    std::vector<std::string> order;
    RunLoop::get().lockKit();
    std::thread waiter([&] {
        KitLock hold;
        order.push_back("waiter");
    });
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (RunLoop::get().waitingForKit() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(RunLoop::get().waitingForKit(), 1);
    RunLoop::get().unlockKit();
    {
        KitLock again;
        order.push_back("holder");
    }
    waiter.join();
    EXPECT_EQ(order, (std::vector<std::string>{"waiter", "holder"}));
}

// Timers and event sources come and go without the kit: an effect whose editor is not
// open is made and released while another thread turns the kit.
TEST(KitThread, TimersAndSourcesComeAndGoWhileAnotherThreadHoldsTheKit)
{
    Counter target;
    Probe source;
    RunLoop::get().lockKit();
    std::thread worker;
    const bool finished = finishesSoon(worker, [&] {
        auto* timer = new CVSTGUITimer(&target, 50, true);
        timer->setFireTime(150);
        timer->stop();
        timer->start();
        timer->forget();
        RunLoop::get().addEventHandler(&source, 0);
        RunLoop::get().removeEventHandler(&source);
    });
    RunLoop::get().unlockKit();
    worker.join();
    EXPECT_TRUE(finished) << "a timer or a source waited for the kit";
}

// Calls out of the plug-in made while the kit is held go out, in order, once the
// outermost hold ends; one made inside a call out is sent after the others, not in it.
TEST(KitThread, CallsOutGoInOrderOnceTheKitIsLetGo)
{
    std::vector<std::string> log;
    auto logged = [&log](std::string what) { return [&log, what] { log.push_back(what); }; };
    {
        KitLock outer;
        RunLoop::get().callOutside(nullptr, [&] {
            log.push_back("first");
            KitLock inside; // a host that calls back in and takes the kit
            RunLoop::get().callOutside(nullptr, logged("made inside"));
        });
        {
            KitLock inner;
            RunLoop::get().callOutside(nullptr, logged("second"));
        }
        EXPECT_TRUE(log.empty()) << "sent while the kit was held";
        RunLoop::get().callOutside(&log, logged("forgotten"));
        RunLoop::get().forgetOutsideCalls(&log);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "made inside"}));
    RunLoop::get().callOutside(nullptr, logged("without the kit"));
    EXPECT_EQ(log.back(), "without the kit") << "sent at once";
}

// A host lock: the call out that a timer queued waits for it, while the host thread that
// holds it removes the timer. The removal waits for the call, not for what it queued.
TEST(KitThread, ARemovalDoesNotWaitForTheCallsOutOfTheCallItWaitsFor)
{
    std::mutex hostLock;
    struct Edits : ITimerCallback
    {
        void onTimer() override
        {
            entered = true;
            // Queued, as an edit made in the editor is.
            RunLoop::get().callOutside(nullptr, [this] {
                std::lock_guard<std::mutex> lock(*hostLock);
                ++sent;
            });
            while (!removing.load())
                std::this_thread::yield();
            std::this_thread::sleep_for(5ms); // the removal now waits for this call
        }
        std::mutex* hostLock = nullptr;
        std::atomic<bool> entered{false};
        std::atomic<bool> removing{false};
        std::atomic<int> sent{0};
    } edits;
    edits.hostLock = &hostLock;
    RunLoop::get().addTimer(&edits, 1);
    std::thread runner([&] {
        while (!edits.entered.load())
            RunLoop::get().turn();
    });
    while (!edits.entered.load())
        std::this_thread::yield();
    std::unique_lock<std::mutex> held(hostLock);
    edits.removing = true;
    std::thread remover;
    const bool removed = finishesSoon(remover, [&] { RunLoop::get().removeTimer(&edits); });
    held.unlock();
    remover.join();
    runner.join();
    EXPECT_TRUE(removed) << "the removal waited for the host's lock";
    EXPECT_EQ(edits.sent, 1);
}

// A kit timer started, stopped and re-timed on two threads while a third asks whether
// it runs: once both are done with a stop, it is not running and fires no more.
TEST(KitThread, TimerStartedAndStoppedOnSeveralThreads)
{
    Counter target;
    auto* timer = new CVSTGUITimer(&target, 1);
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        bool seen = false;
        while (!done.load())
            seen = timer->isRunning() || timer->getFireTime() == 0 || seen;
    });
    auto toggler = [&](uint32_t period) {
        for (int i = 0; i < 2000; ++i)
        {
            timer->start();
            if (i % 64 == 0)
                timer->setFireTime(period + static_cast<uint32_t>(i % 2));
            timer->stop();
        }
    };
    std::thread a(toggler, 1), b(toggler, 3);
    a.join();
    b.join();
    done = true;
    watcher.join();
    EXPECT_FALSE(timer->isRunning());
    std::this_thread::sleep_for(5ms);
    RunLoop::get().pump();
    EXPECT_EQ(target.fired, 0) << "a timer stopped by both threads stays registered";
    timer->forget();
}

// Editors of several instances may be opened and closed on different threads: the
// bitmaps they make share decoded images under the kit's own lock.
TEST(SharedBitmaps, MadeAndReleasedOnSeveralThreads)
{
    GuiTestSupport::ResourceFolder folder;
    folder.writeStrip(131, 6, 2, {kRedCColor, kGreenCColor});
    const std::vector<unsigned char> bytes = GuiTestSupport::pngBytes(3, 3, kBlueCColor);
    const CEmbeddedResource table[] = {{128, bytes.data(), bytes.size()}};
    setEmbeddedResources(table, 1);
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (size_t t = 0; t < wrong.size(); ++t)
        threads.emplace_back([&wrong, t] {
            for (int i = 0; i < 200; ++i)
            {
                auto* strip = new CBitmap(CResourceDescription(131));
                auto* embedded = new CBitmap(CResourceDescription(128));
                wrong[t] += strip->getHeight() != 4 || embedded->getWidth() != 3;
                strip->forget();
                embedded->forget();
            }
        });
    for (auto& thread : threads)
        thread.join();
    setEmbeddedResources(nullptr, 0);
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

} // namespace
