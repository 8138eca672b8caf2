// The kit's run loop: the kit's timers and the window system's events run on it.
//
// Three drivers can turn it:
// - a host's run loop (VST 3 hosts on Linux offer one): an adapter registers a tick
//   timer and the kit's event descriptors there, and the host's calls turn() the kit;
//   while any host loop drives (hostLoopStarted), our own loop stands still;
// - a VST 2.4 host's effEditIdle calls, which reach pump() through the frame's idle;
// - a test that calls pump() by hand, with a clock of its own (setClock).
//
// Threads. The kit is turned by one thread at a time, whichever it is. A thread holds
// the kit (KitLock, recursive) while it opens or closes a frame, runs a callback of
// the loop, pumps or draws; only the thread that holds it touches frames, controls or
// the X connection, and isMainThread() answers true there. Threads that wait for the
// kit get it in the order they asked (a ticket lock): one that lets go and asks again
// at once queues behind them.
// A host holds locks of its own while it calls the plug-in, from more than one
// thread, so the kit is never held across a call out of the plug-in: such calls
// (edits, automation, resize requests) made while the kit is held wait in a queue of
// the calling thread (callOutside) and go out on that thread, in order, right after
// its outermost release of the kit, when the callback that made them has ended.
// Timers and event sources are added and removed without the kit, on any thread but
// the audio thread, so an effect whose editor is not open never waits for it. Once a
// removal returns, the callback is not called again, and a call of it that was
// running on another thread has ended; a removal from inside a callback of the loop
// returns at once. A removal never waits for the calls out that a callback queued.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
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

class RunLoop
{
public:
    using Clock = uint64_t (*)();

    static RunLoop& get();

    // True on the thread that holds the kit right now. Lock-free: any thread may ask,
    // the audio thread included.
    bool isMainThread() const { return holder.load() == std::this_thread::get_id(); }

    // Takes the kit for the calling thread (recursive); waits its turn while another
    // holds it. Never on the audio thread. KitLock does both ends.
    void lockKit();
    // The outermost release sends the calls out that this thread queued meanwhile.
    void unlockKit();
    // Takes the kit only when nobody holds it or waits for it; never waits.
    bool tryLockKit();
    // Threads waiting for their turn right now.
    int waitingForKit();

    // A call out of the plug-in. While this thread holds the kit, it waits in this
    // thread's queue and runs right after the outermost release, after the calls queued
    // before it; otherwise it runs now. `owner` names what it belongs to, for
    // forgetOutsideCalls.
    void callOutside(const void* owner, std::function<void()> call);
    // Drops the calls of `owner` still waiting on any thread: it is going away.
    void forgetOutsideCalls(const void* owner);

    // Any thread but the audio thread; no kit taken.
    bool addTimer(ITimerCallback* timer, uint32_t periodMs);
    bool removeTimer(ITimerCallback* timer);
    bool addEventHandler(IEventCallback* handler, int fd);
    bool removeEventHandler(IEventCallback* handler);
    // Takes the callback off the loop without waiting for a call of it that runs on
    // another thread; awaitCalls then waits for that call.
    bool unlistTimer(ITimerCallback* timer);
    // Returns at once on the thread that holds the kit (no call runs elsewhere then).
    void awaitCalls(ITimerCallback* timer) { awaitCallsOf(timer); }

    // Removals waiting right now for a running call to end.
    int waitingRemovals() const;

    // A host's loop drives the kit from now on (counted: several views may each have
    // their host's loop), or no longer; one stop for each start. Any thread; no kit
    // taken.
    void hostLoopStarted();
    void hostLoopStopped();
    bool hostDrives() const { return hostLoops.load() > 0; }
    // The descriptors of the event sources, for a host's loop to watch.
    std::vector<int> eventDescriptors() const;
    // A call of a host's loop: offers every event source a chance to read, then fires
    // each timer that is due. Any thread but the audio thread; nothing nested inside
    // a turn or a pump.
    void turn();

    // Our own loop: the same turn, while no host's loop drives.
    void pump();

    // Milliseconds; null restores the steady clock.
    void setClock(Clock clock);
    uint64_t now() const;

private:
    RunLoop() = default;
    ~RunLoop();

    struct Entry;

    bool add(Entry* entry);
    bool unlist(bool timer, const void* callback);
    // Moves the callback's entry to the retired ones. Under `mutex`.
    bool takeOff(bool timer, const void* callback);
    void awaitCallsOf(const void* callback);
    void call(Entry* entry);
    // Frees the removed entries that nobody calls or holds. Under `mutex`.
    void collect();
    // After the outermost release: the calls out this thread queued, in order.
    void sendOutsideCalls();

    // The kit: a recursive ticket lock. Taken first; `mutex` and `outsideMutex` inside
    // it, never the other way round.
    std::mutex kitMutex;
    std::condition_variable kitTurn;
    uint64_t nextTicket = 0; // under kitMutex
    uint64_t serving = 0;    // the ticket whose turn it is; under kitMutex
    int depth = 0;           // the holder's nesting; the holder's alone
    std::atomic<std::thread::id> holder{};

    mutable std::mutex mutex;
    std::condition_variable callsEnded;
    int waiting = 0; // removals waiting for a running call
    bool pumping = false;
    std::atomic<int> hostLoops{0};
    std::atomic<Clock> clock{nullptr};
    std::vector<Entry*> entries; // registered
    std::vector<Entry*> retired; // removed; freed once no call and nobody holds them

    struct OutsideCall
    {
        std::thread::id thread;
        const void* owner;
        std::function<void()> call;
    };
    std::mutex outsideMutex;
    std::vector<OutsideCall> outside; // oldest first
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
