// The main thread's run loop: the kit's timers and the window system's events run on it.
//
// Three drivers can turn it:
// - a host's run loop (VST 3 hosts on Linux offer one; an adapter implements
//   IHostRunLoop on top of it and installs it with setHostRunLoop), which then calls
//   the timers and event sources itself;
// - a VST 2.4 host's effEditIdle calls, which reach pump() through the frame's idle;
// - a test that calls pump() by hand, with a clock of its own (setClock).
//
// Everything here runs on the main thread: the thread that first asked for the loop.
// Calls from any other thread change nothing.
#pragma once

#include <cstdint>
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

// A host's main-thread loop, as the kit needs it.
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

    bool isMainThread() const { return std::this_thread::get_id() == mainThread; }

    // Moves every timer and event source to the host's loop, or back to our own (null).
    void setHostRunLoop(IHostRunLoop* host);
    IHostRunLoop* getHostRunLoop() const { return hostLoop; }

    bool addTimer(ITimerCallback* timer, uint32_t periodMs);
    bool removeTimer(ITimerCallback* timer);
    bool addEventHandler(IEventCallback* handler, int fd);
    bool removeEventHandler(IEventCallback* handler);

    // Our own loop: offers every event source a chance to read, then fires each timer
    // that is due (once, however late). Does nothing while a host's loop drives, on
    // another thread, or nested inside itself.
    void pump();

    // Milliseconds; null restores the steady clock.
    void setClock(Clock clock);
    uint64_t now() const;

private:
    RunLoop();

    struct Timer
    {
        ITimerCallback* callback;
        uint32_t period;
        uint64_t due;
    };
    struct EventSource
    {
        IEventCallback* callback;
        int fd;
    };

    std::thread::id mainThread;
    IHostRunLoop* hostLoop = nullptr;
    Clock clock = nullptr;
    std::vector<Timer> timers;
    std::vector<EventSource> sources;
    bool pumping = false;
};

} // namespace VSTGUI
