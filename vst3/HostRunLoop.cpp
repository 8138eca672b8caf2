#include "HostRunLoop.h"

#include "runloop.h"

#include <atomic>
#include <mutex>

namespace Steinberg {
namespace Vst {

// A timer and event handler for the host's loop. Never deleted while the library is
// loaded: a host thread may call it after it was unregistered, or hold it without a
// reference. Reused only once the host holds no reference on it.
class HostRunLoop::Handler : public Linux::ITimerHandler, public Linux::IEventHandler
{
public:
    static Handler* acquire()
    {
        std::lock_guard<std::mutex> lock(poolMutex());
        std::vector<Handler*>& pool = handlers();
        for (Handler* h : pool)
            if (!h->inUse && h->refs.load() == 1)
            {
                h->inUse = true;
                return h;
            }
        // Reachable from the pool until the process ends, on purpose.
        Handler* h = new Handler;
        h->inUse = true;
        pool.push_back(h);
        return h;
    }

    static void giveBack(Handler* h)
    {
        std::lock_guard<std::mutex> lock(poolMutex());
        h->inUse = false;
    }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        QUERY_INTERFACE(iid, obj, FUnknown::iid, Linux::ITimerHandler)
        QUERY_INTERFACE(iid, obj, Linux::ITimerHandler::iid, Linux::ITimerHandler)
        QUERY_INTERFACE(iid, obj, Linux::IEventHandler::iid, Linux::IEventHandler)
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++refs; }
    uint32 PLUGIN_API release() override { return --refs; }

    void PLUGIN_API onTimer() override { turn(); }
    void PLUGIN_API onFDIsSet(Linux::FileDescriptor /*fd*/) override { turn(); }

    // Set before the host is given the handler, cleared before it is taken back;
    // `owner` is written before `live` is set and read after it was seen set.
    void goLive(const void* editor)
    {
        owner.store(editor, std::memory_order_relaxed);
        live.store(true, std::memory_order_release);
    }
    void goIdle() { live.store(false); }

private:
    Handler() = default;

    void turn()
    {
        if (live.load(std::memory_order_acquire))
            VSTGUI::RunLoop::get().turn(owner.load(std::memory_order_relaxed));
    }

    std::atomic<bool> live{false};
    std::atomic<const void*> owner{nullptr};

    static std::mutex& poolMutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<Handler*>& handlers()
    {
        static auto* pool = new std::vector<Handler*>;
        return *pool;
    }

    std::atomic<uint32> refs{1}; // ours
    bool inUse = false;          // under the pool's mutex
};

HostRunLoop::HostRunLoop(Linux::IRunLoop* loop, const void* owner) : loop(loop), owner(owner)
{
}

HostRunLoop::~HostRunLoop()
{
    stop();
}

bool HostRunLoop::start()
{
    if (started || !loop)
        return false;
    started = true;
    // Before the host hears of us: a host may call a handler from inside its
    // registration.
    VSTGUI::RunLoop::get().hostLoopStarted(owner);
    tick = Handler::acquire();
    tick->goLive(owner);
    if (loop->registerTimer(tick, kTickMs) != kResultOk)
    {
        tick->goIdle();
        Handler::giveBack(tick);
        tick = nullptr;
    }
    for (int fd : VSTGUI::RunLoop::get().eventDescriptors(owner))
    {
        Handler* watcher = Handler::acquire();
        watcher->goLive(owner);
        if (loop->registerEventHandler(watcher, fd) == kResultOk)
        {
            watchers.push_back(watcher);
        }
        else
        {
            watcher->goIdle();
            Handler::giveBack(watcher);
        }
    }
    if (!tick && watchers.empty())
    {
        stop();
        return false;
    }
    return true;
}

void HostRunLoop::stop()
{
    if (!started)
        return;
    started = false;
    if (tick)
    {
        tick->goIdle();
        loop->unregisterTimer(tick);
        Handler::giveBack(tick);
        tick = nullptr;
    }
    for (Handler* watcher : watchers)
    {
        watcher->goIdle();
        loop->unregisterEventHandler(watcher);
        Handler::giveBack(watcher);
    }
    watchers.clear();
    VSTGUI::RunLoop::get().hostLoopStopped(owner);
}

} // namespace Vst
} // namespace Steinberg
