#include "runloop.h"

#include <algorithm>
#include <chrono>

namespace VSTGUI {

// One registration. A host loop is handed the entry, never the callback itself, so
// every call passes through call(), which knows whether the callback is still
// registered. An entry outlives its removal until no call runs on it, no pump holds
// it and no host loop may still call it.
struct RunLoop::Entry final : ITimerCallback, IEventCallback
{
    Entry(RunLoop& loop, ITimerCallback* timer, uint32_t period)
        : loop(loop), timer(timer), period(period)
    {
    }
    Entry(RunLoop& loop, IEventCallback* source, int fd) : loop(loop), source(source), fd(fd) {}

    void onTimer() override { loop.call(this); }
    void onEvent() override { loop.call(this); }

    const void* callback() const
    {
        return timer ? static_cast<const void*>(timer) : static_cast<const void*>(source);
    }

    RunLoop& loop;
    ITimerCallback* const timer = nullptr;
    IEventCallback* const source = nullptr;
    const uint32_t period = 0;
    const int fd = -1;
    // Guarded by the loop's mutex:
    uint64_t due = 0;
    bool registered = false;
    bool atHost = false; // registered with the host loop (changed on the loop's thread)
    int calls = 0;       // calls of the callback running now
    int pins = 0;        // pumps and host syncs that hold the entry
};

RunLoop& RunLoop::get()
{
    static RunLoop loop;
    return loop;
}

RunLoop::~RunLoop()
{
    for (Entry* e : entries)
        delete e;
    for (Entry* e : retired)
        delete e;
}

uint64_t RunLoop::now() const
{
    if (const Clock c = clock.load())
        return c();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void RunLoop::setClock(Clock newClock)
{
    clock.store(newClock);
}

//------------------------------------------------------------------------------------------------
// The loop's thread

bool RunLoop::bindLocked(std::thread::id thread)
{
    const std::thread::id none{};
    if (users > 0 && owner.load() != thread)
        return false;
    // A thread that turns the free loop right now keeps it until it is done.
    if ((pumpThread != none && pumpThread != thread) ||
        (callingThread != none && callingThread != thread))
        return false;
    owner.store(thread);
    ++users;
    return true;
}

void RunLoop::unbindLocked()
{
    if (users > 0 && --users == 0)
        owner.store(std::thread::id{});
}

bool RunLoop::bindThread()
{
    std::lock_guard<std::mutex> lock(mutex);
    return bindLocked(std::this_thread::get_id());
}

void RunLoop::unbindThread()
{
    std::lock_guard<std::mutex> lock(mutex);
    unbindLocked();
}

bool RunLoop::setHostRunLoop(IHostRunLoop* host)
{
    std::vector<Entry*> held;
    IHostRunLoop* old = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        old = hostLoop.load();
        if (host == old)
            return !host || isMainThread();
        if (old ? !isMainThread() : !bindLocked(std::this_thread::get_id()))
            return false;
        for (auto* list : {&entries, &retired})
            for (Entry* e : *list)
                if (e->atHost)
                {
                    ++e->pins;
                    held.push_back(e);
                }
        hostLoop.store(host);
    }
    for (Entry* e : held)
    {
        if (e->timer)
            old->unregisterTimer(e);
        else
            old->unregisterEventHandler(e);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (Entry* e : held)
        {
            e->atHost = false;
            --e->pins;
        }
        const uint64_t t = now();
        for (Entry* e : entries)
            if (e->timer)
                e->due = t + e->period;
        if (!host)
            unbindLocked();
        collect();
    }
    if (host)
        syncHost();
    return true;
}

//------------------------------------------------------------------------------------------------
// Registration, on any thread

bool RunLoop::addTimer(ITimerCallback* timer, uint32_t periodMs)
{
    if (!timer)
        return false;
    removeTimer(timer);
    return add(new Entry(*this, timer, std::max<uint32_t>(periodMs, 1)));
}

bool RunLoop::removeTimer(ITimerCallback* timer)
{
    return remove(true, timer);
}

bool RunLoop::addEventHandler(IEventCallback* handler, int fd)
{
    if (!handler)
        return false;
    removeEventHandler(handler);
    return add(new Entry(*this, handler, fd));
}

bool RunLoop::removeEventHandler(IEventCallback* handler)
{
    return remove(false, handler);
}

bool RunLoop::add(Entry* entry)
{
    bool sync = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        entry->due = now() + entry->period;
        entry->registered = true;
        entries.push_back(entry);
        sync = hostLoop.load() && isMainThread();
    }
    // Another thread's registration reaches the host at the loop thread's next call.
    if (sync)
        syncHost();
    return true;
}

bool RunLoop::remove(bool timer, const void* callback)
{
    if (!callback)
        return false;
    bool sync = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry* e) {
            return (e->timer != nullptr) == timer && e->callback() == callback;
        });
        if (it == entries.end())
            return false;
        Entry* e = *it;
        entries.erase(it);
        e->registered = false;
        retired.push_back(e);
        // A call that runs on the loop's thread ends before the caller may free the
        // callback; from inside the call itself there is nothing to wait for.
        if (callingThread != std::this_thread::get_id())
        {
            ++e->pins; // the loop's thread would free it meanwhile
            if (e->calls > 0)
            {
                ++waiting;
                callEnded.wait(lock, [e] { return e->calls == 0; });
                --waiting;
            }
            --e->pins;
        }
        sync = hostLoop.load() && isMainThread();
        collect();
    }
    if (sync)
        syncHost();
    return true;
}

int RunLoop::waitingRemovals() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return waiting;
}

//------------------------------------------------------------------------------------------------
// Calls, on the loop's thread

void RunLoop::call(Entry* e)
{
    const std::thread::id me = std::this_thread::get_id();
    bool sync = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!e->registered)
            return;
        ++e->calls;
        ++activeCalls;
        callingThread = me;
        sync = hostLoop.load() && isMainThread();
    }
    if (sync)
        syncHost();
    bool stillRegistered = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stillRegistered = e->registered;
    }
    if (stillRegistered)
    {
        if (e->timer)
            e->timer->onTimer();
        else
            e->source->onEvent();
    }
    std::lock_guard<std::mutex> lock(mutex);
    --e->calls;
    if (--activeCalls == 0)
        callingThread = std::thread::id{};
    callEnded.notify_all();
    collect();
}

void RunLoop::syncHost()
{
    std::vector<Entry*> toDrop;
    std::vector<Entry*> toAdd;
    IHostRunLoop* host = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        host = hostLoop.load();
        if (!host || !isMainThread())
            return;
        for (Entry* e : retired)
            if (e->atHost)
            {
                ++e->pins;
                toDrop.push_back(e);
            }
        for (Entry* e : entries)
            if (!e->atHost)
            {
                ++e->pins;
                e->atHost = true; // a second sync meanwhile leaves it to us
                toAdd.push_back(e);
            }
        for (Entry* e : toDrop)
            e->atHost = false;
    }
    for (Entry* e : toDrop)
    {
        if (e->timer)
            host->unregisterTimer(e);
        else
            host->unregisterEventHandler(e);
    }
    for (Entry* e : toAdd)
    {
        if (e->timer)
            host->registerTimer(e, e->period);
        else
            host->registerEventHandler(e, e->fd);
    }
    std::lock_guard<std::mutex> lock(mutex);
    for (Entry* e : toDrop)
        --e->pins;
    for (Entry* e : toAdd)
        --e->pins;
    collect();
}

void RunLoop::collect()
{
    auto kept = retired.begin();
    for (Entry* e : retired)
    {
        if (e->calls == 0 && e->pins == 0 && !e->atHost)
            delete e;
        else
            *kept++ = e;
    }
    retired.erase(kept, retired.end());
}

void RunLoop::pump()
{
    const std::thread::id me = std::this_thread::get_id();
    std::vector<Entry*> held;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (hostLoop.load() || pumpThread != std::thread::id{} || (users > 0 && owner.load() != me))
            return;
        pumpThread = me;
        for (Entry* e : entries)
            if (e->source)
            {
                ++e->pins;
                held.push_back(e);
            }
    }
    // Callbacks may add or remove sources and timers: call() skips what is gone.
    for (Entry* e : held)
        call(e);
    const size_t sources = held.size();
    {
        std::lock_guard<std::mutex> lock(mutex);
        const uint64_t t = now();
        for (Entry* e : entries)
        {
            if (!e->timer || t < e->due)
                continue;
            e->due += e->period;
            if (e->due <= t)
                e->due = t + e->period;
            ++e->pins;
            held.push_back(e);
        }
    }
    for (size_t i = sources; i < held.size(); ++i)
        call(held[i]);
    std::lock_guard<std::mutex> lock(mutex);
    for (Entry* e : held)
        --e->pins;
    pumpThread = std::thread::id{};
    collect();
}

} // namespace VSTGUI
