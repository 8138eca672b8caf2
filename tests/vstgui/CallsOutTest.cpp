// Calls out of the plug-in made while the kit is held (edits, automation, size
// requests): each owner's calls reach the host in the order they were made, only after
// the thread that made them has let the kit go, and one owner's calls are sent by one
// thread at a time; an owner that goes waits for its call under way and drops the rest.
#include "runloop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace VSTGUI;

namespace {

using namespace std::chrono_literals;

// Waits for a condition that another thread makes true; a fault that never makes it
// true ends the program with a message instead of hanging the run.
void waitUntil(const std::function<bool()>& done, const char* what)
{
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > limit)
        {
            std::fprintf(stderr, "\nHang: %s\n", what);
            std::fflush(stderr);
            std::_Exit(3);
        }
        std::this_thread::yield();
    }
}

// A host call that the test holds open: it enters, then waits until let go.
class HeldCall
{
public:
    void operator()()
    {
        entered = true;
        waitUntil([this] { return released.load(); }, "a held call was never let go");
    }
    std::atomic<bool> entered{false};
    std::atomic<bool> released{false};
};

// What reached the "host", on which thread, in order.
struct Log
{
    std::function<void()> call(std::string what)
    {
        return [this, what] {
            std::lock_guard<std::mutex> lock(mutex);
            entries.push_back(what);
            threads.push_back(std::this_thread::get_id());
        };
    }
    std::vector<std::string> names()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return entries;
    }
    std::thread::id threadOf(const std::string& what)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i] == what)
                return threads[i];
        return {};
    }
    std::mutex mutex;
    std::vector<std::string> entries;
    std::vector<std::thread::id> threads;
};

int ownerA = 0;
int ownerB = 0;

} // namespace

// Two threads turn the kit for one effect (a host that calls a view's timer and event
// handlers from two threads): while the first still sends the effect's earlier calls,
// the second's calls wait behind them and go out after them, on the thread that is
// sending; another effect's calls are not held up.
TEST(CallsOut, OneOwnersCallsGoInOrderWhenTwoThreadsMakeThem)
{
    Log log;
    HeldCall first;
    std::thread::id firstThread;
    std::thread one([&] {
        firstThread = std::this_thread::get_id();
        KitLock hold;
        RunLoop::get().callOutside(&ownerA, [&] {
            log.call("a1")();
            first();
        });
        RunLoop::get().callOutside(&ownerA, log.call("a2"));
    });
    waitUntil([&] { return first.entered.load(); }, "the first call never went out");
    std::thread two([&] {
        KitLock hold;
        RunLoop::get().callOutside(&ownerA, log.call("a3"));
        RunLoop::get().callOutside(&ownerB, log.call("b1"));
    });
    two.join();
    EXPECT_EQ(log.names(), (std::vector<std::string>{"a1", "b1"}))
        << "the second thread sent the effect's call before the earlier ones";
    first.released = true;
    one.join();
    EXPECT_EQ(log.names(), (std::vector<std::string>{"a1", "b1", "a2", "a3"}));
    EXPECT_EQ(log.threadOf("a3"), firstThread) << "sent after a2 by the thread sending a2";
}

// A call is not sent while the thread that made it still holds the kit, even by a
// thread that is sending earlier calls of the same effect; its own thread sends it once
// it lets go.
TEST(CallsOut, NoneGoesOutWhileItsThreadHoldsTheKit)
{
    Log log;
    HeldCall first;
    std::thread one([&] {
        KitLock hold;
        RunLoop::get().callOutside(&ownerA, [&] { first(); });
    });
    waitUntil([&] { return first.entered.load(); }, "the first call never went out");
    std::atomic<bool> queued{false};
    std::atomic<bool> letGo{false};
    std::thread::id twoThread;
    std::thread two([&] {
        twoThread = std::this_thread::get_id();
        RunLoop::get().lockKit();
        RunLoop::get().callOutside(&ownerA, log.call("a2"));
        queued = true;
        waitUntil([&] { return letGo.load(); }, "the second thread was never let go");
        RunLoop::get().unlockKit();
    });
    waitUntil([&] { return queued.load(); }, "the second call was never made");
    first.released = true;
    one.join(); // done sending: the second call is not ready
    EXPECT_TRUE(log.names().empty()) << "sent while the thread that made it held the kit";
    letGo = true;
    two.join();
    EXPECT_EQ(log.names(), std::vector<std::string>{"a2"});
    EXPECT_EQ(log.threadOf("a2"), twoThread);
}

// An effect whose adapter a host terminates drops its waiting calls without waiting
// for the one under way, which may wait in the host for the terminating thread; an
// effect that is destroyed also waits until that call has ended, so nothing of it is
// called afterwards. What each call keeps alive is let go once, made or dropped.
TEST(CallsOut, AnOwnerThatGoesDropsItsCallsAndWaitsForTheOneUnderWay)
{
    Log log;
    HeldCall first;
    std::atomic<int> done{0};
    auto counted = [&] { ++done; };
    std::thread one([&] {
        KitLock hold;
        RunLoop::get().callOutside(&ownerA, [&] { first(); }, counted);
        RunLoop::get().callOutside(&ownerA, log.call("a2"), counted);
    });
    waitUntil([&] { return first.entered.load(); }, "the first call never went out");
    RunLoop::get().dropOutsideCalls(&ownerA); // would hang here if it waited
    EXPECT_EQ(done.load(), 1) << "the dropped call let go of what it kept";

    std::thread refill([&] {
        KitLock hold;
        RunLoop::get().callOutside(&ownerA, log.call("a3"), counted);
    });
    refill.join(); // a3 waits behind the call under way
    std::atomic<bool> forgotten{false};
    bool endedFirst = false;
    std::thread forget([&] {
        RunLoop::get().forgetOutsideCalls(&ownerA);
        endedFirst = !first.entered.load() || first.released.load();
        forgotten = true;
    });
    std::this_thread::sleep_for(20ms); // a removal that did not wait has returned by now
    EXPECT_FALSE(forgotten.load()) << "returned while a call of the owner was under way";
    first.released = true;
    forget.join();
    one.join();
    EXPECT_TRUE(endedFirst);
    EXPECT_TRUE(log.names().empty()) << "a dropped call was made";
    EXPECT_EQ(done.load(), 3);
}

// Made without the kit, a call goes out at once, and `done` follows it.
TEST(CallsOut, WithoutTheKitACallGoesOutAtOnce)
{
    Log log;
    bool doneAfterCall = false;
    RunLoop::get().callOutside(&ownerA, log.call("now"),
                               [&] { doneAfterCall = log.names().size() == 1; });
    EXPECT_EQ(log.names(), std::vector<std::string>{"now"});
    EXPECT_TRUE(doneAfterCall);
}
