// The kit's run loop: the kit's timers and the window system's events run on it.
//
// Three drivers can turn it:
// - a host's run loop (VST 3 hosts on Linux offer one; an adapter implements
//   IHostRunLoop on top of it and installs it with setHostRunLoop), which then calls
//   the timers and event sources itself;
// - a VST 2.4 host's effEditIdle calls, which reach pump() through the frame's idle;
// - a test that calls pump() by hand, with a clock of its own (setClock).
//
// Threads: the loop belongs to the thread that opens editors. A frame (and an
// installed host loop) binds the loop to the thread that makes it, for as long as it
// lives; while anything is bound, only that thread turns the loop, draws or touches
// the X connection, and a frame made on another thread gets no window. When nothing
// is bound the loop is free: the next thread that opens an editor takes it.
// Timers and event sources may be added and removed on any thread (never the audio
// thread: the lists sit behind a mutex). Once a removal returns, the callback is not
// called again, and a call of it that was running on the loop's thread has ended,
// unless the removal comes from inside that very call.
#pragma once

#include <atomic>
#include <condition_variable>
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

// A host's main-thread loop, as the kit needs it. Called on the loop's thread only.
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

    // True on the thread the loop is bound to; false everywhere while it is free.
    // Lock-free: any thread may ask, the audio thread included.
    bool isMainThread() const { return owner.load() == std::this_thread::get_id(); }

    // Binds the loop to the calling thread, or counts one more user of it when it is
    // already bound there; false (and nothing counted) when another thread holds it.
    bool bindThread();
    // Drops one user; the loop is free again after the last.
    void unbindThread();

    // Moves every timer and event source to the host's loop, or back to our own (null).
    // Installing binds the loop to the calling thread as bindThread does; false when
    // another thread holds it.
    bool setHostRunLoop(IHostRunLoop* host);
    IHostRunLoop* getHostRunLoop() const { return hostLoop.load(); }

    // Any thread but the audio thread.
    bool addTimer(ITimerCallback* timer, uint32_t periodMs);
    bool removeTimer(ITimerCallback* timer);
    bool addEventHandler(IEventCallback* handler, int fd);
    bool removeEventHandler(IEventCallback* handler);

    // Removals waiting right now for a running call of their callback to end.
    int waitingRemovals() const;

    // Our own loop: offers every event source a chance to read, then fires each timer
    // that is due (once, however late). Does nothing while a host's loop drives, on a
    // thread other than the bound one, while another thread pumps, or nested inside
    // itself.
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
    void call(Entry* entry);
    // Loop thread with a host loop: brings the host's registrations in line with ours.
    void syncHost();
    // Frees the removed entries that nobody calls and no host holds. Under `mutex`.
    void collect();
    bool bindLocked(std::thread::id thread);
    void unbindLocked();

    mutable std::mutex mutex;
    std::condition_variable callEnded;
    std::atomic<std::thread::id> owner{};
    int users = 0;
    std::thread::id pumpThread{};   // the thread inside pump, if any
    std::thread::id callingThread{}; // the thread inside a callback, if any
    int activeCalls = 0;
    int waiting = 0; // removals waiting for a call to end
    std::atomic<IHostRunLoop*> hostLoop{nullptr};
    std::atomic<Clock> clock{nullptr};
    std::vector<Entry*> entries; // registered
    std::vector<Entry*> retired; // removed; freed once no call and no host holds them
};

} // namespace VSTGUI
