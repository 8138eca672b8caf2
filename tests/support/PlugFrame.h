// A host's plug frame for tests of plug-in views on Linux: records resize requests
// and offers a run loop (IRunLoop) that records the timers and descriptors
// registered with it and fires them when the test says so. Public VST 3
// interfaces only.
#pragma once

#include "HostObjects.h"

#include "pluginterfaces/gui/iplugview.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

// A host's plug frame that offers a Linux run loop (unless told not to). The loop
// holds a reference on each handler while it is registered, as hosts do.
class FakePlugFrame : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop
{
public:
    struct Resize
    {
        Steinberg::IPlugView* view;
        Steinberg::ViewRect rect;
    };
    struct Timer
    {
        Steinberg::Linux::ITimerHandler* handler;
        Steinberg::Linux::TimerInterval interval;
    };
    struct Event
    {
        Steinberg::Linux::IEventHandler* handler;
        Steinberg::Linux::FileDescriptor fd;
    };

    ~FakePlugFrame()
    {
        for (auto& t : timers)
            t.handler->release();
        for (auto& e : events)
            e.handler->release();
        for (auto* h : kept)
            h->release();
    }

    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view,
                                             Steinberg::ViewRect* newSize) override
    {
        resizes.push_back({view, newSize ? *newSize : Steinberg::ViewRect()});
        return resizeAnswer;
    }

    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override
    {
        handler->addRef();
        events.push_back({handler, fd});
        if (callOnRegister)
            handler->onFDIsSet(fd);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API
    unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override
    {
        auto it = std::find_if(events.begin(), events.end(),
                               [handler](const Event& e) { return e.handler == handler; });
        if (it == events.end())
            return Steinberg::kResultFalse;
        if (callOnRegister)
        {
            it->handler->onFDIsSet(it->fd);
            it = std::find_if(events.begin(), events.end(),
                              [handler](const Event& e) { return e.handler == handler; });
            if (it == events.end())
                return Steinberg::kResultOk;
        }
        drop(it->handler);
        events.erase(it);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval ms) override
    {
        handler->addRef();
        timers.push_back({handler, ms});
        ++timerRegistrations;
        if (callOnRegister)
            handler->onTimer();
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override
    {
        auto it = std::find_if(timers.begin(), timers.end(),
                               [handler](const Timer& t) { return t.handler == handler; });
        if (it == timers.end())
            return Steinberg::kResultFalse;
        if (callOnRegister)
        {
            it->handler->onTimer();
            it = std::find_if(timers.begin(), timers.end(),
                              [handler](const Timer& t) { return t.handler == handler; });
            if (it == timers.end())
                return Steinberg::kResultOk;
        }
        drop(it->handler);
        timers.erase(it);
        return Steinberg::kResultOk;
    }

    // Calls every timer registered now once, as the host's loop does when they are due.
    void fireTimers()
    {
        std::vector<Steinberg::Linux::ITimerHandler*> current;
        for (auto& t : timers)
        {
            t.handler->addRef();
            current.push_back(t.handler);
        }
        for (auto* h : current)
        {
            h->onTimer();
            h->release();
        }
    }
    void fireEvents()
    {
        std::vector<Event> current = events;
        for (auto& e : current)
            e.handler->addRef();
        for (auto& e : current)
        {
            e.handler->onFDIsSet(e.fd);
            e.handler->release();
        }
    }
    // Turns the loop as a host does (descriptors, then timers unless `timersToo` is
    // false) until `done` answers true, for at most about `ms` milliseconds.
    bool runUntil(const std::function<bool()>& done, bool timersToo = true, int ms = 2000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;)
        {
            fireEvents();
            if (timersToo)
                fireTimers();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The loop turning for a while with nothing to wait for.
    void runFor(int ms) { runUntil([] { return false; }, true, ms); }

    size_t timersWithInterval(Steinberg::Linux::TimerInterval ms) const
    {
        return static_cast<size_t>(std::count_if(
            timers.begin(), timers.end(), [ms](const Timer& t) { return t.interval == ms; }));
    }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        if (TestHost::sameIid(iid, Steinberg::IPlugFrame::iid) ||
            TestHost::sameIid(iid, Steinberg::FUnknown::iid))
        {
            addRef();
            *obj = static_cast<Steinberg::IPlugFrame*>(this);
            return Steinberg::kResultOk;
        }
        if (offerRunLoop && TestHost::sameIid(iid, Steinberg::Linux::IRunLoop::iid))
        {
            addRef();
            *obj = static_cast<Steinberg::Linux::IRunLoop*>(this);
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override
    {
        return static_cast<Steinberg::uint32>(++refs);
    }
    Steinberg::uint32 PLUGIN_API release() override
    {
        return static_cast<Steinberg::uint32>(--refs);
    }

    std::atomic<int> refs{1};
    bool offerRunLoop = true;
    // A re-entrant host loop: it calls a handler once from inside its registration and
    // its removal, before either returns.
    bool callOnRegister = false;
    // Hosts may hold a handler past its unregistering; `keepHandlers` does so.
    bool keepHandlers = false;
    std::vector<Steinberg::FUnknown*> kept;
    Steinberg::tresult resizeAnswer = Steinberg::kResultTrue;
    std::vector<Resize> resizes;
    std::vector<Timer> timers;
    std::vector<Event> events;
    int timerRegistrations = 0;

private:
    void drop(Steinberg::FUnknown* handler)
    {
        if (keepHandlers)
            kept.push_back(handler);
        else
            handler->release();
    }
};

