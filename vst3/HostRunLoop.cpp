#include "HostRunLoop.h"

#include <algorithm>
#include <atomic>

namespace Steinberg {
namespace Vst {

namespace {

// Installed loops, oldest first; the kit follows the last one. Changed with the
// kit held.
std::vector<HostRunLoop*>& installedLoops()
{
    static std::vector<HostRunLoop*> loops;
    return loops;
}

} // namespace

// A handler interface with its own reference count, as the host expects of the
// objects it holds.
template <class Interface>
class CountedHandler : public Interface
{
public:
    virtual ~CountedHandler() = default;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        QUERY_INTERFACE(iid, obj, FUnknown::iid, Interface)
        QUERY_INTERFACE(iid, obj, Interface::iid, Interface)
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++refs; }
    uint32 PLUGIN_API release() override
    {
        const uint32 left = --refs;
        if (left == 0)
            delete this;
        return left;
    }

private:
    std::atomic<uint32> refs{1};
};

// The host may keep its own references to a handler after we unregister it and
// even call it once more: `callback` is cleared on unregistering, so such a late
// call reaches nobody.
class HostRunLoop::TimerHandler : public CountedHandler<Linux::ITimerHandler>
{
public:
    explicit TimerHandler(VSTGUI::ITimerCallback* callback) : callback(callback) {}

    void PLUGIN_API onTimer() override
    {
        if (VSTGUI::ITimerCallback* c = callback.load())
            c->onTimer();
    }

    std::atomic<VSTGUI::ITimerCallback*> callback;
};

class HostRunLoop::EventHandler : public CountedHandler<Linux::IEventHandler>
{
public:
    explicit EventHandler(VSTGUI::IEventCallback* callback) : callback(callback) {}

    void PLUGIN_API onFDIsSet(Linux::FileDescriptor /*fd*/) override
    {
        if (VSTGUI::IEventCallback* c = callback.load())
            c->onEvent();
    }

    std::atomic<VSTGUI::IEventCallback*> callback;
};

HostRunLoop::HostRunLoop(Linux::IRunLoop* loop) : loop(loop)
{
}

HostRunLoop::~HostRunLoop()
{
    uninstall(this);
    for (auto& t : timers)
    {
        t->callback = nullptr;
        loop->unregisterTimer(t);
    }
    for (auto& e : events)
    {
        e->callback = nullptr;
        loop->unregisterEventHandler(e);
    }
}

bool HostRunLoop::registerTimer(VSTGUI::ITimerCallback* handler, uint64_t intervalMs)
{
    if (!handler || !loop)
        return false;
    unregisterTimer(handler);
    IPtr<TimerHandler> timer = owned(new TimerHandler(handler));
    // Listed first: the host may call the handler before registerTimer returns, and
    // a removal from inside that call must find it.
    timers.push_back(timer);
    const bool registered = loop->registerTimer(timer, intervalMs) == kResultOk;
    auto it = std::find(timers.begin(), timers.end(), timer);
    if (it == timers.end())
    {
        // Removed meanwhile, perhaps before the host had listed it.
        if (registered)
            loop->unregisterTimer(timer);
        return false;
    }
    if (!registered)
    {
        timer->callback = nullptr;
        timers.erase(it);
    }
    return registered;
}

bool HostRunLoop::unregisterTimer(VSTGUI::ITimerCallback* handler)
{
    auto it = std::find_if(timers.begin(), timers.end(),
                           [handler](const IPtr<TimerHandler>& t) { return t->callback == handler; });
    if (it == timers.end())
        return false;
    IPtr<TimerHandler> timer = *it;
    timers.erase(it);
    timer->callback = nullptr;
    loop->unregisterTimer(timer);
    return true;
}

bool HostRunLoop::registerEventHandler(VSTGUI::IEventCallback* handler, int fd)
{
    if (!handler || !loop)
        return false;
    unregisterEventHandler(handler);
    IPtr<EventHandler> event = owned(new EventHandler(handler));
    events.push_back(event); // as for timers
    const bool registered = loop->registerEventHandler(event, fd) == kResultOk;
    auto it = std::find(events.begin(), events.end(), event);
    if (it == events.end())
    {
        if (registered)
            loop->unregisterEventHandler(event);
        return false;
    }
    if (!registered)
    {
        event->callback = nullptr;
        events.erase(it);
    }
    return registered;
}

bool HostRunLoop::unregisterEventHandler(VSTGUI::IEventCallback* handler)
{
    auto it = std::find_if(events.begin(), events.end(),
                           [handler](const IPtr<EventHandler>& e) { return e->callback == handler; });
    if (it == events.end())
        return false;
    IPtr<EventHandler> event = *it;
    events.erase(it);
    event->callback = nullptr;
    loop->unregisterEventHandler(event);
    return true;
}

bool HostRunLoop::install(HostRunLoop* loop)
{
    if (!loop)
        return false;
    VSTGUI::KitLock hold;
    auto& loops = installedLoops();
    loops.erase(std::remove(loops.begin(), loops.end(), loop), loops.end());
    loops.push_back(loop);
    VSTGUI::RunLoop::get().setHostRunLoop(loop);
    return true;
}

void HostRunLoop::uninstall(HostRunLoop* loop)
{
    // Any thread: a host may release a view on another thread than the one that
    // attached it. The kit waits for a running turn to end first.
    VSTGUI::KitLock hold;
    auto& loops = installedLoops();
    auto it = std::find(loops.begin(), loops.end(), loop);
    if (it == loops.end())
        return;
    loops.erase(it);
    if (VSTGUI::RunLoop::get().getHostRunLoop() == loop)
        VSTGUI::RunLoop::get().setHostRunLoop(loops.empty() ? nullptr : loops.back());
}

} // namespace Vst
} // namespace Steinberg
