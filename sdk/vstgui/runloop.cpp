#include "runloop.h"

#include <algorithm>
#include <chrono>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
// ThreadSanitizer sees the kit as the mutex it is, so it reports a lock-order
// inversion between the kit and a host's lock as it would for any mutex.
#define KIT_ANNOTATE(call) call
#else
#define KIT_ANNOTATE(call)
#endif

namespace VSTGUI {

// One registration. An entry outlives its removal until no call runs on it and no
// turn or waiting call holds it.
struct RunLoop::Entry
{
    Entry(ITimerCallback* timer, uint32_t period, const void* owner)
        : timer(timer), owner(owner), period(period)
    {
    }
    Entry(IEventCallback* source, int fd, const void* owner) : source(source), owner(owner), fd(fd)
    {
    }

    const void* callback() const
    {
        return timer ? static_cast<const void*>(timer) : static_cast<const void*>(source);
    }

    ITimerCallback* const timer = nullptr;
    IEventCallback* const source = nullptr;
    const void* const owner; // only a turn for this owner calls it
    const uint32_t period = 0;
    const int fd = -1;
    // Guarded by the loop's mutex:
    uint64_t due = 0;
    bool registered = false;
    int calls = 0; // calls of the callback running now
    int pins = 0;  // turns and waiting calls that hold the entry
};

namespace {
// The owners of the calls out this thread queued while it held the kit; a thread that
// sends them does not send again from inside one of them.
thread_local std::vector<const void*> tQueuedFor;
thread_local bool tSendingOutside = false;
} // namespace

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
    if (isMainThread())
    {
        ++depth;
        return;
    }
    KIT_ANNOTATE(__tsan_mutex_pre_lock(&holder, 0));
    {
        std::unique_lock<std::mutex> lock(kitMutex);
        const uint64_t ticket = nextTicket++;
        kitTurn.wait(lock, [&] { return serving == ticket; });
    }
    holder.store(std::this_thread::get_id());
    depth = 1;
    KIT_ANNOTATE(__tsan_mutex_post_lock(&holder, 0, 0));
}

bool RunLoop::tryLockKit()
{
    if (isMainThread())
    {
        ++depth;
        return true;
    }
    KIT_ANNOTATE(__tsan_mutex_pre_lock(&holder, __tsan_mutex_try_lock));
    bool took = false;
    {
        // Never waits, not even for the ticket counter.
        std::unique_lock<std::mutex> lock(kitMutex, std::try_to_lock);
        // Free, and nobody waiting for a turn.
        if (lock.owns_lock() && serving == nextTicket)
        {
            ++nextTicket;
            took = true;
        }
    }
    if (took)
    {
        holder.store(std::this_thread::get_id());
        depth = 1;
    }
    KIT_ANNOTATE(__tsan_mutex_post_lock(
        &holder, __tsan_mutex_try_lock | (took ? 0u : __tsan_mutex_try_lock_failed), 0));
    return took;
}

int RunLoop::waitingForKit()
{
    std::lock_guard<std::mutex> lock(kitMutex);
    const uint64_t queued = nextTicket - serving;
    return queued > 0 ? static_cast<int>(queued - 1) : 0;
}

void RunLoop::unlockKit()
{
    if (--depth > 0)
        return;
    KIT_ANNOTATE(__tsan_mutex_pre_unlock(&holder, 0));
    holder.store(std::thread::id{});
    {
        std::lock_guard<std::mutex> lock(kitMutex);
        ++serving;
    }
    kitTurn.notify_all();
    KIT_ANNOTATE(__tsan_mutex_post_unlock(&holder, 0));
    sendOutsideCalls();
}

//------------------------------------------------------------------------------------------------
// Calls out of the plug-in

void RunLoop::callOutside(const void* owner, std::function<void()> call,
                          std::function<void()> done)
{
    if (!isMainThread())
    {
        if (call)
            call();
        if (done)
            done();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(outsideMutex);
        outside.push_back({std::this_thread::get_id(), owner, false, std::move(call),
                           std::move(done)});
    }
    if (std::find(tQueuedFor.begin(), tQueuedFor.end(), owner) == tQueuedFor.end())
        tQueuedFor.push_back(owner);
}

void RunLoop::dropCallsOf(const void* owner, std::vector<std::function<void()>>& done)
{
    auto kept = outside.begin();
    for (auto it = outside.begin(); it != outside.end(); ++it)
    {
        if (it->owner == owner)
        {
            if (it->done)
                done.push_back(std::move(it->done));
        }
        else
        {
            if (kept != it)
                *kept = std::move(*it);
            ++kept;
        }
    }
    outside.erase(kept, outside.end());
}

void RunLoop::dropOutsideCalls(const void* owner)
{
    std::vector<std::function<void()>> done;
    {
        std::lock_guard<std::mutex> lock(outsideMutex);
        dropCallsOf(owner, done);
    }
    for (auto& d : done)
        d();
}

void RunLoop::forgetOutsideCalls(const void* owner)
{
    std::vector<std::function<void()>> done;
    {
        std::unique_lock<std::mutex> lock(outsideMutex);
        dropCallsOf(owner, done);
        // A call under way on another thread ends before `owner` goes; one under way on
        // this thread is the caller's own, which goes on as it must.
        const std::thread::id self = std::this_thread::get_id();
        sendersChanged.wait(lock, [&] {
            return std::none_of(senders.begin(), senders.end(), [&](const Sender& s) {
                return s.owner == owner && s.thread != self;
            });
        });
    }
    for (auto& d : done)
        d();
}

void RunLoop::sendOutsideCalls()
{
    if (tQueuedFor.empty())
        return;
    const std::thread::id self = std::this_thread::get_id();
    {
        // From now on they may go, on this thread or on one that sends earlier calls
        // of the same owner.
        std::lock_guard<std::mutex> lock(outsideMutex);
        for (OutsideCall& c : outside)
            if (c.thread == self)
                c.ready = true;
    }
    // Calls made from inside one of them (a host that calls back in and lets the kit go
    // again) are sent by the loop below, in order, never nested in a host's call.
    if (tSendingOutside)
        return;
    tSendingOutside = true;
    while (!tQueuedFor.empty())
    {
        const void* owner = tQueuedFor.front();
        tQueuedFor.erase(tQueuedFor.begin());
        sendCallsOf(owner);
    }
    tSendingOutside = false;
}

void RunLoop::sendCallsOf(const void* owner)
{
    const std::thread::id self = std::this_thread::get_id();
    bool sending = false;
    std::function<void()> lastDone; // of the call made last
    for (;;)
    {
        std::function<void()> call;
        std::function<void()> done;
        bool more = false;
        {
            std::lock_guard<std::mutex> lock(outsideMutex);
            if (!sending)
            {
                // One thread at a time sends an owner's calls; that one sends ours too.
                if (std::any_of(senders.begin(), senders.end(),
                                [&](const Sender& s) { return s.owner == owner; }))
                    return;
                senders.push_back({owner, self});
                sending = true;
            }
            auto it = std::find_if(outside.begin(), outside.end(),
                                   [&](const OutsideCall& c) { return c.owner == owner; });
            // A call not yet ready belongs to a thread that still holds the kit: that
            // thread sends it, and the ones after it, once it lets go.
            if (it != outside.end() && it->ready)
            {
                call = std::move(it->call);
                done = std::move(it->done);
                outside.erase(it);
                more = true;
            }
            else
            {
                senders.erase(std::find_if(senders.begin(), senders.end(), [&](const Sender& s) {
                    return s.owner == owner && s.thread == self;
                }));
            }
        }
        if (!more)
            sendersChanged.notify_all();
        // Once the next call is taken (its own `done` keeps what it needs), or once this
        // thread no longer sends: it may release the owner, whose removal then finds no
        // sender of it.
        if (lastDone)
        {
            std::function<void()> d = std::move(lastDone);
            lastDone = nullptr;
            d();
        }
        if (!more)
            return;
        if (call)
            call();
        lastDone = std::move(done);
    }
}

//------------------------------------------------------------------------------------------------
// Registration, on any thread but the audio thread

bool RunLoop::addTimer(ITimerCallback* timer, uint32_t periodMs, const void* owner)
{
    if (!timer)
        return false;
    return add(new Entry(timer, std::max<uint32_t>(periodMs, 1), owner));
}

bool RunLoop::removeTimer(ITimerCallback* timer)
{
    const bool found = unlist(true, timer);
    awaitCallsOf(timer);
    return found;
}

bool RunLoop::unlistTimer(ITimerCallback* timer)
{
    return unlist(true, timer);
}

bool RunLoop::addEventHandler(IEventCallback* handler, int fd, const void* owner)
{
    if (!handler)
        return false;
    return add(new Entry(handler, fd, owner));
}

bool RunLoop::removeEventHandler(IEventCallback* handler)
{
    const bool found = unlist(false, handler);
    awaitCallsOf(handler);
    return found;
}

bool RunLoop::add(Entry* entry)
{
    std::lock_guard<std::mutex> lock(mutex);
    // A callback added again takes its new period; a call of the old registration that
    // runs meanwhile ends as it would.
    takeOff(entry->timer != nullptr, entry->callback());
    entry->due = now() + entry->period;
    entry->registered = true;
    entries.push_back(entry);
    return true;
}

bool RunLoop::unlist(bool timer, const void* callback)
{
    if (!callback)
        return false;
    std::lock_guard<std::mutex> lock(mutex);
    return takeOff(timer, callback);
}

bool RunLoop::takeOff(bool timer, const void* callback)
{
    auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry* e) {
        return (e->timer != nullptr) == timer && e->callback() == callback;
    });
    if (it == entries.end())
        return false;
    Entry* e = *it;
    entries.erase(it);
    e->registered = false;
    retired.push_back(e);
    collect();
    return true;
}

void RunLoop::awaitCallsOf(const void* callback)
{
    // Every call of a callback runs with the kit: while this thread holds it, no call
    // runs elsewhere, and one running here is the caller itself.
    if (!callback || isMainThread())
        return;
    auto running = [&] {
        for (auto* list : {&entries, &retired})
            for (const Entry* e : *list)
                if (e->calls > 0 && e->callback() == callback)
                    return true;
        return false;
    };
    std::unique_lock<std::mutex> lock(mutex);
    if (!running())
        return;
    ++waiting;
    callsEnded.wait(lock, [&] { return !running(); });
    --waiting;
}

int RunLoop::waitingRemovals() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return waiting;
}

//------------------------------------------------------------------------------------------------
// Host loops

void RunLoop::hostLoopStarted(const void* owner)
{
    std::lock_guard<std::mutex> lock(mutex);
    driven.push_back(owner);
    ++hostLoops;
}

void RunLoop::hostLoopStopped(const void* owner)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto it = std::find(driven.begin(), driven.end(), owner);
    if (it == driven.end())
        return;
    driven.erase(it);
    --hostLoops;
}

bool RunLoop::hostDrives(const void* owner) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return std::find(driven.begin(), driven.end(), owner) != driven.end();
}

std::vector<int> RunLoop::eventDescriptors(const void* owner) const
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<int> fds;
    for (const Entry* e : entries)
        if (e->source && e->owner == owner && std::find(fds.begin(), fds.end(), e->fd) == fds.end())
            fds.push_back(e->fd);
    return fds;
}

//------------------------------------------------------------------------------------------------
// Calls, on whichever thread turns the loop

void RunLoop::call(Entry* e)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!e->registered)
            return;
        // Held while this thread waits for the kit: another thread may remove and would
        // otherwise free it. Not yet a running call, which nobody waits for.
        ++e->pins;
    }
    KitLock hold;
    {
        std::lock_guard<std::mutex> lock(mutex);
        --e->pins;
        if (!e->registered)
        {
            collect();
            return;
        }
        ++e->calls;
    }
    if (e->timer)
        e->timer->onTimer();
    else
        e->source->onEvent();
    {
        std::lock_guard<std::mutex> lock(mutex);
        --e->calls;
        collect();
    }
    // The call has ended before the kit goes and before the calls out it queued are
    // sent: a removal waiting for it does not wait for the host as well.
    callsEnded.notify_all();
}

void RunLoop::collect()
{
    auto kept = retired.begin();
    for (Entry* e : retired)
    {
        if (e->calls == 0 && e->pins == 0)
            delete e;
        else
            *kept++ = e;
    }
    retired.erase(kept, retired.end());
}

void RunLoop::pump(const void* owner)
{
    if (!hostDrives(owner))
        turn(owner);
}

void RunLoop::turn(const void* owner)
{
    KitLock hold;
    std::vector<Entry*> held;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (std::find(turning.begin(), turning.end(), owner) != turning.end())
            return;
        turning.push_back(owner);
        for (Entry* e : entries)
            if (e->source && e->owner == owner)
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
            if (!e->timer || e->owner != owner || t < e->due)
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
    turning.erase(std::find(turning.begin(), turning.end(), owner));
    collect();
}

} // namespace VSTGUI
