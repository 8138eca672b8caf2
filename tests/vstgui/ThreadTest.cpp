// The kit's threads: any thread may open frames, draw and turn the loop, one at a
// time, holding the kit meanwhile; timers and event sources may be added and removed
// on any thread, and a removed callback is never called once its removal returns.
#include "GuiTestSupport.h"
#include "vstgui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// Waits until `done` answers true, for about `seconds` at most; its last answer.
template <class F>
bool waitUntil(F done, int seconds = 10)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(100us);
    return done();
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

// A callback runs on another thread's turn while several threads remove it: each
// removal returns only after the call has ended, and returns then, although no later
// call of the loop comes to wake it; the callback is not called again. The removals
// are woken together, so some look again before the call's end is recorded.
TEST(KitThread, RemovedCallbacksAreNeverCalledAfterRemovalReturns)
{
    struct Holder : ITimerCallback, IEventCallback
    {
        void onTimer() override { hold(); }
        void onEvent() override { hold(); }
        void hold()
        {
            if (removed.load())
                ++late;
            if (++calls > 1)
                return;
            entered = true;
            waitUntil([this] { return release.load(); });
        }
        std::atomic<bool> entered{false};
        std::atomic<bool> release{false};
        std::atomic<bool> removed{false};
        std::atomic<int> calls{0};
        std::atomic<int> late{0};
    };
    // Ends the wait of removals that missed the end of the call they waited for, so that
    // the test can go on: the end of any other call wakes them.
    struct Nudge : ITimerCallback
    {
        void onTimer() override {}
    };
    constexpr int kRemovers = 16;
    for (const bool timer : {true, false})
    {
        SCOPED_TRACE(timer ? "timer" : "event source");
        Holder holder;
        if (timer)
            RunLoop::get().addTimer(&holder, 1);
        else
            RunLoop::get().addEventHandler(&holder, 0);
        std::thread turner([&] {
            const auto end = std::chrono::steady_clock::now() + 10s;
            while (!holder.entered.load() && std::chrono::steady_clock::now() < end)
                RunLoop::get().turn();
        });
        const bool entered = waitUntil([&] { return holder.entered.load(); });
        std::atomic<int> found{0};
        std::atomic<int> returned{0};
        std::vector<std::thread> removers;
        for (int i = 0; i < kRemovers; ++i)
            removers.emplace_back([&] {
                found += timer ? RunLoop::get().removeTimer(&holder)
                               : RunLoop::get().removeEventHandler(&holder);
                ++returned;
            });
        const bool allWaited =
            waitUntil([] { return RunLoop::get().waitingRemovals() == kRemovers; });
        const int returnedDuringCall = returned.load();
        holder.release = true;
        turner.join();
        // Nothing of the loop runs from here on until every removal has returned.
        waitUntil([&] { return returned.load() == kRemovers; });
        const int stillWaiting = kRemovers - returned.load();
        holder.removed = true;
        if (stillWaiting > 0)
        {
            Nudge nudge;
            RunLoop::get().addTimer(&nudge, 1);
            while (returned.load() < kRemovers)
            {
                std::this_thread::sleep_for(2ms);
                RunLoop::get().pump();
            }
            RunLoop::get().removeTimer(&nudge);
        }
        for (std::thread& remover : removers)
            remover.join();
        std::this_thread::sleep_for(3ms);
        RunLoop::get().pump();
        EXPECT_TRUE(entered);
        EXPECT_TRUE(allWaited) << "the removals did not all wait for the running call";
        EXPECT_EQ(returnedDuringCall, 0) << "a removal returned while the call ran";
        EXPECT_EQ(stillWaiting, 0)
            << "removals still waited, long after the call they waited for had ended";
        EXPECT_EQ(found, 1) << "one removal found the registration";
        EXPECT_EQ(holder.late, 0);
        EXPECT_EQ(holder.calls, 1);
    }
}

// A turn waits for the kit, which another thread holds, while this thread removes a
// callback: the removal returns at once, since no call of it runs, and the turn that
// comes once the kit is let go calls what is still registered, not the removed one.
TEST(KitThread, ACallbackRemovedWhileATurnWaitsForTheKitIsNotCalled)
{
    for (const bool timer : {true, false})
    {
        SCOPED_TRACE(timer ? "timer" : "event source");
        Probe removed, kept;
        if (timer)
            RunLoop::get().addTimer(&removed, 1);
        else
            RunLoop::get().addEventHandler(&removed, 0);
        RunLoop::get().addEventHandler(&kept, 0);
        std::this_thread::sleep_for(3ms); // the timer is due
        std::atomic<bool> held{false};
        std::atomic<bool> letGo{false};
        bool heldLong = false;
        std::thread holder([&] {
            KitLock hold;
            held = true;
            // Lets go once the removal has returned, or after a long while: a removal
            // that waited for the turn returns then.
            heldLong = !waitUntil([&] { return letGo.load(); });
        });
        waitUntil([&] { return held.load(); });
        std::thread turner([] { RunLoop::get().turn(); });
        const bool queued = waitUntil([] { return RunLoop::get().waitingForKit() == 1; });
        const bool found = timer ? RunLoop::get().removeTimer(&removed)
                                 : RunLoop::get().removeEventHandler(&removed);
        removed.gone = true;
        letGo = true;
        holder.join();
        turner.join();
        RunLoop::get().removeEventHandler(&kept);
        EXPECT_TRUE(queued) << "the turn did not wait for the kit";
        EXPECT_TRUE(found);
        EXPECT_FALSE(heldLong) << "the removal waited for the turn that waited for the kit";
        EXPECT_EQ(removed.calls, 0);
        EXPECT_EQ(kept.calls, 1) << "the turn that waited ran";
    }
}

// Event sources removed in the order that a turn on another thread calls them, while
// it turns without pause: now and then a removal meets the turn at the very source it
// is about to call. Once a removal has returned, that source is not called.
TEST(KitThread, SourcesRemovedAsATurnReachesThemAreNotCalledAfter)
{
    struct Source : IEventCallback
    {
        void onEvent() override
        {
            if (removed.load())
                ++late;
            ++calls;
        }
        std::atomic<bool> removed{false};
        std::atomic<int> late{0};
        std::atomic<int> calls{0};
    };
    std::vector<Source> sources(128);
    std::atomic<bool> stop{false};
    std::thread turner([&] {
        while (!stop.load())
            RunLoop::get().turn();
    });
    // Fewer rounds where the build is slower; a sanitizer's build meets the turn more
    // often in each.
    const auto end = std::chrono::steady_clock::now() + 2s;
    for (int round = 0; round < 1000 && std::chrono::steady_clock::now() < end; ++round)
    {
        for (Source& source : sources)
        {
            source.removed = false;
            RunLoop::get().addEventHandler(&source, 0);
        }
        for (Source& source : sources)
        {
            RunLoop::get().removeEventHandler(&source);
            source.removed = true;
        }
    }
    stop = true;
    turner.join();
    int late = 0, calls = 0;
    for (const Source& source : sources)
    {
        late += source.late;
        calls += source.calls;
    }
    EXPECT_EQ(late, 0) << "sources were called after their removal returned";
    EXPECT_GT(calls, 0) << "the turn never reached a registered source";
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

// Trying the kit takes it when it is free, and otherwise answers at once, without it:
// the thread that opened an editor may process audio too, and never waits there.
TEST(KitThread, TryingTheKitNeverWaits)
{
    ASSERT_TRUE(RunLoop::get().tryLockKit());
    EXPECT_TRUE(RunLoop::get().isMainThread());
    EXPECT_TRUE(RunLoop::get().tryLockKit()) << "the holder tries again";
    RunLoop::get().unlockKit();
    RunLoop::get().unlockKit();
    EXPECT_FALSE(RunLoop::get().isMainThread());

    std::atomic<bool> held{false};
    std::atomic<bool> tried{false};
    bool heldLong = false;
    std::thread holder([&] {
        KitLock hold;
        held = true;
        // Lets go once this thread has tried, or after a long while: a try that waits
        // for the kit returns then.
        heldLong = !waitUntil([&] { return tried.load(); });
    });
    waitUntil([&] { return held.load(); });
    const bool took = RunLoop::get().tryLockKit();
    tried = true;
    if (took)
        RunLoop::get().unlockKit();
    holder.join();
    EXPECT_FALSE(heldLong) << "trying waited for the thread that held the kit";
    EXPECT_FALSE(took) << "taken while another thread held it";
}

// Six threads take the kit in turn, many times each, and let others run after each
// hold, so that they queue up in every order: each waiter is woken when its turn comes
// and nobody waits for ever. One thread at a time holds the kit.
TEST(KitThread, ThreadsTakingTheKitInTurnNeverStall)
{
    constexpr int kThreads = 6;
    constexpr int kRounds = 4000;
    std::atomic<int> holding{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> finished{0};
    std::atomic<long> taken{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round)
            {
                {
                    KitLock hold;
                    if (holding.fetch_add(1) != 0 || !RunLoop::get().isMainThread())
                        ++overlaps;
                    holding.fetch_sub(1);
                    ++taken;
                }
                std::this_thread::yield();
            }
            ++finished;
        });
    // A stall leaves every thread waiting for a turn that nobody hands on, for ever:
    // the program ends with the message instead.
    long last = -1;
    auto lastProgress = std::chrono::steady_clock::now();
    while (finished.load() < kThreads)
    {
        std::this_thread::sleep_for(1ms);
        const long now = taken.load();
        if (now != last)
        {
            last = now;
            lastProgress = std::chrono::steady_clock::now();
        }
        else if (std::chrono::steady_clock::now() - lastProgress > 10s)
        {
            ADD_FAILURE() << "the kit stalled after " << now << " holds: every thread "
                          << "waits for a turn that nobody hands on (waitingForKit() "
                          << RunLoop::get().waitingForKit() << ")";
            std::fflush(stdout);
            std::_Exit(3);
        }
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(overlaps, 0) << "the kit was held by two threads at once";
    EXPECT_EQ(taken, long{kThreads} * kRounds);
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
