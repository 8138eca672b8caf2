#include "runloop.h"

#include <algorithm>
#include <chrono>

namespace VSTGUI {

RunLoop& RunLoop::get()
{
    static RunLoop loop;
    return loop;
}

RunLoop::RunLoop() : mainThread(std::this_thread::get_id())
{
}

uint64_t RunLoop::now() const
{
    if (clock)
        return clock();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void RunLoop::setClock(Clock newClock)
{
    if (isMainThread())
        clock = newClock;
}

void RunLoop::setHostRunLoop(IHostRunLoop* host)
{
    if (!isMainThread() || host == hostLoop)
        return;
    if (hostLoop)
    {
        for (const auto& t : timers)
            hostLoop->unregisterTimer(t.callback);
        for (const auto& s : sources)
            hostLoop->unregisterEventHandler(s.callback);
    }
    hostLoop = host;
    const uint64_t t = now();
    for (auto& timer : timers)
    {
        timer.due = t + timer.period;
        if (hostLoop)
            hostLoop->registerTimer(timer.callback, timer.period);
    }
    if (hostLoop)
        for (const auto& s : sources)
            hostLoop->registerEventHandler(s.callback, s.fd);
}

bool RunLoop::addTimer(ITimerCallback* timer, uint32_t periodMs)
{
    if (!timer || !isMainThread())
        return false;
    removeTimer(timer);
    const uint32_t period = std::max<uint32_t>(periodMs, 1);
    timers.push_back({timer, period, now() + period});
    if (hostLoop)
        hostLoop->registerTimer(timer, period);
    return true;
}

bool RunLoop::removeTimer(ITimerCallback* timer)
{
    if (!isMainThread())
        return false;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [timer](const Timer& t) { return t.callback == timer; });
    if (it == timers.end())
        return false;
    timers.erase(it);
    if (hostLoop)
        hostLoop->unregisterTimer(timer);
    return true;
}

bool RunLoop::addEventHandler(IEventCallback* handler, int fd)
{
    if (!handler || !isMainThread())
        return false;
    removeEventHandler(handler);
    sources.push_back({handler, fd});
    if (hostLoop)
        hostLoop->registerEventHandler(handler, fd);
    return true;
}

bool RunLoop::removeEventHandler(IEventCallback* handler)
{
    if (!isMainThread())
        return false;
    auto it = std::find_if(sources.begin(), sources.end(),
                           [handler](const EventSource& s) { return s.callback == handler; });
    if (it == sources.end())
        return false;
    sources.erase(it);
    if (hostLoop)
        hostLoop->unregisterEventHandler(handler);
    return true;
}

void RunLoop::pump()
{
    if (hostLoop || pumping || !isMainThread())
        return;
    pumping = true;
    // Callbacks may add or remove sources and timers: work on copies and check that
    // each entry is still registered before calling it.
    const std::vector<EventSource> currentSources = sources;
    for (const auto& s : currentSources)
    {
        const bool registered =
            std::any_of(sources.begin(), sources.end(),
                        [&s](const EventSource& o) { return o.callback == s.callback; });
        if (registered)
            s.callback->onEvent();
    }
    const uint64_t t = now();
    std::vector<ITimerCallback*> due;
    for (auto& timer : timers)
    {
        if (t < timer.due)
            continue;
        timer.due += timer.period;
        if (timer.due <= t)
            timer.due = t + timer.period;
        due.push_back(timer.callback);
    }
    for (ITimerCallback* callback : due)
    {
        const bool registered =
            std::any_of(timers.begin(), timers.end(),
                        [callback](const Timer& o) { return o.callback == callback; });
        if (registered)
            callback->onTimer();
    }
    pumping = false;
}

} // namespace VSTGUI
