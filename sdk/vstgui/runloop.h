// The kit's run loop: the kit's timers and the window system's events run on it.
//
// Three drivers can turn it:
// - a host's run loop (VST 3 hosts on Linux offer one; an adapter implements
//   IHostRunLoop on top of it and installs it with setHostRunLoop), which then calls
//   the timers and event sources itself;
// - a VST 2.4 host's effEditIdle calls, which reach pump() through the frame's idle;
// - a test that calls pump() by hand, with a clock of its own (setClock).
//
// Threads: the kit is turned by one thread at a time, whichever it is. A thread holds
// the kit (KitLock, recursive) while it opens or closes a frame, runs a callback of
// the loop (a timer or an event source, called by a host's loop or by pump), pumps
// or draws; only the thread that holds it touches frames, controls or the X
// connection, and isMainThread() answers true there. Another thread waits until the
// holder is done. Values meant for the controls that arrive on a thread that does
// not hold the kit are handed over and applied at the next idle.
// Timers and event sources may be added and removed on any thread but the audio
// thread (the kit is taken for it). Once a removal returns, the callback is not
// called again, and a call of it that was running on another thread has ended; a
// removal from inside that very call returns at once. A host's loop hears of them on
// the thread it calls from.
// A host's loop may call from any thread, one at a time; so may a VST 2.4 host's
// idle calls.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace VSTGUI {

class ITimerCallback
{
public:
    virtual ~ITimerCallback() = default;
    virtual void onTimer() = 0;
};

// A source of events behind a file descriptor; onEvent must not block.
class IEventCallback
{
public:
    virtual ~IEventCallback() = default;
    virtual void onEvent() = 0;
};

// A host's loop, as the kit needs it. Called by the thread that holds the kit.
class IHostRunLoop
{
public:
    virtual ~IHostRunLoop() = default;
    virtual bool registerEventHandler(IEventCallback* handler, int fd) = 0;
    virtual bool unregisterEventHandler(IEventCallback* handler) = 0;
    virtual bool registerTimer(ITimerCallback* handler, uint64_t intervalMs) = 0;
    virtual bool unregisterTimer(ITimerCallback* handler) = 0;
};

class RunLoop
{
public:
    using Clock = uint64_t (*)();

    static RunLoop& get();

    // True on the thread that holds the kit right now. Lock-free: any thread may ask,
    // the audio thread included.
    bool isMainThread() const { return holder.load() == std::this_thread::get_id(); }

    // Takes the kit for the calling thread (recursive); waits while another holds it.
    // Never on the audio thread. KitLock does both ends.
    void lockKit();
    void unlockKit();
    // Takes the kit only when no other thread holds it; never waits.
    bool tryLockKit();

    // Moves every timer and event source to the host's loop, or back to our own (null).
    // Any thread but the audio thread.
    void setHostRunLoop(IHostRunLoop* host);
    IHostRunLoop* getHostRunLoop() const { return hostLoop.load(); }

    // Any thread but the audio thread.
    bool addTimer(ITimerCallback* timer, uint32_t periodMs);
    bool removeTimer(ITimerCallback* timer);
    bool addEventHandler(IEventCallback* handler, int fd);
    bool removeEventHandler(IEventCallback* handler);

    // Removals waiting right now for the kit, and so for any running call to end.
    int waitingRemovals() const;

    // Our own loop: offers every event source a chance to read, then fires each timer
    // that is due (once, however late). Holds the kit meanwhile. Does nothing while a
    // host's loop drives, or nested inside itself.
    void pump();

    // Milliseconds; null restores the steady clock.
    void setClock(Clock clock);
    uint64_t now() const;

private:
    RunLoop() = default;
    ~RunLoop();

    struct Entry;
    friend struct Entry;

    bool add(Entry* entry);
    bool remove(bool timer, const void* callback);
    void call(Entry* entry, bool fromHost);
    // With the kit and a host loop: brings the host's registrations in line with ours.
    // Only on the thread the host last called from (or installed its loop on): a
    // host's loop is told of changes on its own thread, whatever thread makes them.
    void syncHost();
    // Frees the removed entries that nobody calls and no host holds. Under `mutex`.
    void collect();

    // The kit: taken first, `mutex` inside it, never the other way round.
    std::recursive_mutex kit;
    std::atomic<std::thread::id> holder{};
    int depth = 0; // the holder's nesting

    mutable std::mutex mutex;
    int waiting = 0;  // removals waiting for the kit
    bool pumping = false;
    std::atomic<IHostRunLoop*> hostLoop{nullptr};
    std::atomic<std::thread::id> hostThread{};
    std::atomic<Clock> clock{nullptr};
    std::vector<Entry*> entries; // registered
    std::vector<Entry*> retired; // removed; freed once no call and no host holds them
};

// Holds the kit while it lives (see RunLoop).
class KitLock
{
public:
    KitLock() { RunLoop::get().lockKit(); }
    ~KitLock() { RunLoop::get().unlockKit(); }
    KitLock(const KitLock&) = delete;
    KitLock& operator=(const KitLock&) = delete;
};

} // namespace VSTGUI
