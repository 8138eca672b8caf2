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

    // Called by a host's loop.
    void onTimer() override { loop.call(this, true); }
    void onEvent() override { loop.call(this, true); }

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
    bool atHost = false; // registered with the host loop (changed with the kit held)
    int calls = 0;       // calls of the callback running now
    int pins = 0;        // pumps, host syncs and waiting calls that hold the entry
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
// The kit

void RunLoop::lockKit()
{
    kit.lock();
    if (depth++ == 0)
        holder.store(std::this_thread::get_id());
}

bool RunLoop::tryLockKit()
{
    if (!kit.try_lock())
        return false;
    if (depth++ == 0)
        holder.store(std::this_thread::get_id());
    return true;
}

void RunLoop::unlockKit()
{
    if (--depth == 0)
        holder.store(std::thread::id{});
    kit.unlock();
}

void RunLoop::setHostRunLoop(IHostRunLoop* host)
{
    KitLock hold;
    std::vector<Entry*> held;
    IHostRunLoop* old = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        old = hostLoop.load();
        hostThread.store(std::this_thread::get_id());
        if (host == old)
            return;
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
        collect();
    }
    if (host)
        syncHost();
}

//------------------------------------------------------------------------------------------------
// Registration, on any thread but the audio thread

bool RunLoop::addTimer(ITimerCallback* timer, uint32_t periodMs)
{
    if (!timer)
        return false;
    KitLock hold;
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
    KitLock hold;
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
        sync = hostLoop.load() && hostThread.load() == std::this_thread::get_id();
    }
    // Another thread's registration reaches the host at the host's next call.
    if (sync)
        syncHost();
    return true;
}

bool RunLoop::remove(bool timer, const void* callback)
{
    if (!callback)
        return false;
    // Every call of a callback runs with the kit: once this thread has it, no call
    // runs elsewhere. From inside a call, this thread holds it already.
    const bool nested = isMainThread();
    if (!nested)
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++waiting;
    }
    KitLock hold;
    bool sync = false;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!nested)
            --waiting;
        auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry* e) {
            return (e->timer != nullptr) == timer && e->callback() == callback;
        });
        if (it != entries.end())
        {
            Entry* e = *it;
            entries.erase(it);
            e->registered = false;
            retired.push_back(e);
            found = true;
            sync = hostLoop.load() && hostThread.load() == std::this_thread::get_id();
            collect();
        }
    }
    if (sync)
        syncHost();
    return found;
}

int RunLoop::waitingRemovals() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return waiting;
}

//------------------------------------------------------------------------------------------------
// Calls, on whichever thread the host's loop or pump calls from

void RunLoop::call(Entry* e, bool fromHost)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!e->registered)
            return;
        // Held while this thread waits for the kit: the holder may remove and would
        // otherwise free it. Not yet a running call, which the holder never waits for.
        ++e->pins;
    }
    KitLock hold;
    bool sync = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        --e->pins;
        if (!e->registered)
        {
            collect();
            return;
        }
        ++e->calls;
        if (fromHost)
            hostThread.store(std::this_thread::get_id());
        sync = fromHost && hostLoop.load();
    }
    // Registrations made on other threads meanwhile reach the host on its own thread.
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
                e->atHost = true; // a nested sync meanwhile leaves it to us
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
    KitLock hold;
    std::vector<Entry*> held;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (hostLoop.load() || pumping)
            return;
        pumping = true;
        for (Entry* e : entries)
            if (e->source)
            {
                ++e->pins;
                held.push_back(e);
            }
    }
    // Callbacks may add or remove sources and timers: call() skips what is gone.
    for (Entry* e : held)
        call(e, false);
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
        call(held[i], false);
    std::lock_guard<std::mutex> lock(mutex);
    for (Entry* e : held)
        --e->pins;
    pumping = false;
    collect();
}

} // namespace VSTGUI
