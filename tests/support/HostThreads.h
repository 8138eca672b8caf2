// Pieces of hosts that call the plug-in from more than one thread: a watchdog that
// ends the program with a message where a deadlock would hang the run, a wait for a
// condition, and a Linux run loop turned by a thread of the host's own.
#pragma once

#include "PlugFrame.h"

#include <algorithm>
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

namespace TestHost {

// Ends the program when `what` has not returned in time: a deadlock would otherwise
// hang the test run.
class Watchdog
{
public:
    explicit Watchdog(std::string what,
                      std::chrono::seconds limit = std::chrono::seconds(20))
        : what(std::move(what)), thread([this, limit] { watch(limit); })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        changed.notify_all();
        thread.join();
    }

private:
    void watch(std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_for(lock, limit, [this] { return done; }))
        {
            std::fprintf(stderr, "\nDeadlock: %s did not return within %lld s\n", what.c_str(),
                         static_cast<long long>(limit.count()));
            std::fflush(stderr);
            std::_Exit(3);
        }
    }

    std::string what;
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::thread thread; // last: starts once the rest is there
};

template <class F>
void withWatchdog(const std::string& what, F f,
                  std::chrono::seconds limit = std::chrono::seconds(20))
{
    Watchdog watchdog(what, limit);
    f();
}

// Waits until `done`, at most about `ms`.
inline bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A host's Linux run loop turned by a thread of its own every 2 ms. Its handler list
// has one mutex, which register and unregister take. `holdListWhileCalling`: the
// plain way, the mutex held while the handlers are called. Otherwise it calls a copy
// of the list without the mutex, holding a reference on each handler meanwhile, or,
// with `withoutReferences`, holding none (the handlers are in its hand all the same).
class ThreadedRunLoop : public FakePlugFrame
{
public:
    explicit ThreadedRunLoop(bool holdListWhileCalling, bool withoutReferences = false)
        : holdListWhileCalling(holdListWhileCalling), withoutReferences(withoutReferences)
    {
    }
    ~ThreadedRunLoop() { stop(); }

    void start()
    {
        running = true;
        runner = std::thread([this] {
            while (running.load())
            {
                turn();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    void stop()
    {
        running = false;
        if (runner.joinable())
            runner.join();
    }

    // The thread that turns the loop, while it runs.
    std::thread::id thread() const { return runner.get_id(); }

    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override
    {
        std::lock_guard<std::mutex> lock(listMutex);
        handler->addRef();
        events.push_back({handler, fd});
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API
    unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override
    {
        std::lock_guard<std::mutex> lock(listMutex);
        auto it = std::find_if(events.begin(), events.end(),
                               [handler](const Event& e) { return e.handler == handler; });
        if (it == events.end())
            return Steinberg::kResultFalse;
        it->handler->release();
        events.erase(it);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval ms) override
    {
        std::lock_guard<std::mutex> lock(listMutex);
        handler->addRef();
        timers.push_back({handler, ms});
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override
    {
        std::lock_guard<std::mutex> lock(listMutex);
        auto it = std::find_if(timers.begin(), timers.end(),
                               [handler](const Timer& t) { return t.handler == handler; });
        if (it == timers.end())
            return Steinberg::kResultFalse;
        it->handler->release();
        timers.erase(it);
        return Steinberg::kResultOk;
    }

    size_t registered()
    {
        std::lock_guard<std::mutex> lock(listMutex);
        return timers.size() + events.size();
    }

    std::atomic<int> turns{0};

private:
    void turn()
    {
        std::unique_lock<std::mutex> lock(listMutex);
        if (holdListWhileCalling)
        {
            for (const Event& e : events)
                e.handler->onFDIsSet(e.fd);
            for (const Timer& t : timers)
                t.handler->onTimer();
            ++turns;
            return;
        }
        std::vector<Event> eventsNow = events;
        std::vector<Timer> timersNow = timers;
        if (!withoutReferences)
        {
            for (const Event& e : eventsNow)
                e.handler->addRef();
            for (const Timer& t : timersNow)
                t.handler->addRef();
        }
        lock.unlock();
        // The main thread may unregister them meanwhile.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        for (const Event& e : eventsNow)
            e.handler->onFDIsSet(e.fd);
        for (const Timer& t : timersNow)
            t.handler->onTimer();
        if (!withoutReferences)
        {
            for (const Event& e : eventsNow)
                e.handler->release();
            for (const Timer& t : timersNow)
                t.handler->release();
        }
        ++turns;
    }

    const bool holdListWhileCalling;
    const bool withoutReferences;
    std::mutex listMutex;
    std::atomic<bool> running{false};
    std::thread runner;
};

} // namespace TestHost
