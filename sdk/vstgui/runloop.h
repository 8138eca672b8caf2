// The kit's run loop: the kit's timers and the window system's events run on it.
//
// Each editor is driven by the host thread that drives it. Every timer and event
// source is registered for an owner (the editor it works for, as its
// VSTGUIEditorInterface; null for the kit's own use and tests), and a turn of the
// loop is a turn for one owner: it reads that owner's events and fires that owner's
// timers only, never another editor's. Three drivers turn an owner:
// - a host's run loop (VST 3 hosts on Linux offer one): an adapter registers a tick
//   timer and the owner's event descriptors there, and the host's calls turn(owner);
//   while a host's loop drives an owner (hostLoopStarted), pump(owner) stands still;
// - a VST 2.4 host's effEditIdle calls, which reach pump(owner) through the frame's idle;
// - a test that calls pump() by hand, with a clock of its own (setClock).
//
// Threads. The kit is turned by one thread at a time, whichever it is. A thread holds
// the kit (KitLock, recursive) while it opens or closes a frame, runs a callback of
// the loop, pumps or draws; only the thread that holds it touches frames, controls or
// the X connections, and isMainThread() answers true there. Threads that wait for the
// kit get it in the order they asked (a ticket lock): one that lets go and asks again
// at once queues behind them.
// A host holds locks of its own while it calls the plug-in, from more than one
// thread, so the kit is never held across a call out of the plug-in: such calls
// (edits, automation, resize requests) made while the kit is held wait in a queue
// (callOutside), each with the owner it belongs to (the effect). They go out once the
// thread that made them has let the kit go (its outermost release, when the callback
// that made them has ended), in the order they were made, one owner's calls by one
// thread at a time: the thread that made them, or one that is still sending earlier
// calls of the same owner and sends these after them.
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

    // A call out of the plug-in for `owner`. While this thread holds the kit, it waits
    // in the queue and runs after this thread's outermost release, after the calls of
    // `owner` queued before it; otherwise it runs now. `done` runs once the call was
    // made or dropped, outside every lock of the loop (it may release the owner).
    void callOutside(const void* owner, std::function<void()> call,
                     std::function<void()> done = {});
    // Drops the calls of `owner` still waiting, without waiting for one under way.
    void dropOutsideCalls(const void* owner);
    // Drops them, then waits until a call of `owner` under way on another thread has
    // ended: `owner` is going away, and nothing of it may be called afterwards.
    void forgetOutsideCalls(const void* owner);

    // Any thread but the audio thread; no kit taken. `owner` is the editor the callback
    // works for: only a turn for that owner calls it.
    bool addTimer(ITimerCallback* timer, uint32_t periodMs, const void* owner = nullptr);
    bool removeTimer(ITimerCallback* timer);
    bool addEventHandler(IEventCallback* handler, int fd, const void* owner = nullptr);
    bool removeEventHandler(IEventCallback* handler);
    // Takes the callback off the loop without waiting for a call of it that runs on
    // another thread; awaitCalls then waits for that call.
    bool unlistTimer(ITimerCallback* timer);
    // Returns at once on the thread that holds the kit (no call runs elsewhere then).
    void awaitCalls(ITimerCallback* timer) { awaitCallsOf(timer); }

    // Removals waiting right now for a running call to end.
    int waitingRemovals() const;

    // A host's loop drives `owner` from now on (counted), or no longer; one stop for
    // each start. Any thread; no kit taken.
    void hostLoopStarted(const void* owner = nullptr);
    void hostLoopStopped(const void* owner = nullptr);
    // Whether a host's loop drives `owner`; without one, whether any host loop drives.
    bool hostDrives(const void* owner) const;
    bool hostDrives() const { return hostLoops.load() > 0; }
    // The descriptors of the owner's event sources, for a host's loop to watch.
    std::vector<int> eventDescriptors(const void* owner = nullptr) const;
    // A call of a host's loop for `owner`: offers each of the owner's event sources a
    // chance to read, then fires each of its timers that is due. Any thread but the
    // audio thread; a turn for an owner inside a turn for the same owner does nothing.
    void turn(const void* owner = nullptr);

    // Our own loop: the same turn, while no host's loop drives the owner.
    void pump(const void* owner = nullptr);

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
    // Sends the calls of `owner` that are ready, unless another thread sends them.
    void sendCallsOf(const void* owner);
    void dropCallsOf(const void* owner, std::vector<std::function<void()>>& done);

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
    std::vector<const void*> turning; // owners a turn runs for
    std::vector<const void*> driven;  // one per host loop started, by owner
    std::atomic<int> hostLoops{0};
    std::atomic<Clock> clock{nullptr};
    std::vector<Entry*> entries; // registered
    std::vector<Entry*> retired; // removed; freed once no call and nobody holds them

    struct OutsideCall
    {
        std::thread::id thread; // that made it
        const void* owner;
        bool ready; // its thread has let the kit go
        std::function<void()> call;
        std::function<void()> done;
    };
    struct Sender
    {
        const void* owner;
        std::thread::id thread;
    };
    std::mutex outsideMutex;
    std::condition_variable sendersChanged;
    std::vector<OutsideCall> outside; // oldest first
    std::vector<Sender> senders;      // one thread at most per owner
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
