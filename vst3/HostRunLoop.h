// The GUI kit's run loop on top of a VST 3 host's Linux run loop: while an editor
// view is attached, the kit's timers and the X connection's file descriptor are
// registered with the host's IRunLoop, which calls them on a thread of its choice,
// one thread at a time. The kit calls the bridge with the kit held (see RunLoop).
#pragma once

#include "runloop.h"

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"

#include <vector>

namespace Steinberg {
namespace Vst {

class HostRunLoop : public VSTGUI::IHostRunLoop
{
public:
    // Keeps a reference to the host's loop until destroyed.
    explicit HostRunLoop(Linux::IRunLoop* loop);
    // Unregisters whatever is still registered with the host.
    ~HostRunLoop() override;

    HostRunLoop(const HostRunLoop&) = delete;
    HostRunLoop& operator=(const HostRunLoop&) = delete;

    bool registerEventHandler(VSTGUI::IEventCallback* handler, int fd) override;
    bool unregisterEventHandler(VSTGUI::IEventCallback* handler) override;
    bool registerTimer(VSTGUI::ITimerCallback* handler, uint64_t intervalMs) override;
    bool unregisterTimer(VSTGUI::ITimerCallback* handler) override;

    // The kit's loop follows the newest installed host loop; when that one is
    // uninstalled it goes back to the one installed before it (another open view of
    // this library), or to its own loop when none is left.
    // Any thread but the audio thread; false for no loop.
    static bool install(HostRunLoop* loop);
    static void uninstall(HostRunLoop* loop);

    Linux::IRunLoop* getHostLoop() const { return loop; }

private:
    class TimerHandler;
    class EventHandler;

    IPtr<Linux::IRunLoop> loop;
    std::vector<IPtr<TimerHandler>> timers;
    std::vector<IPtr<EventHandler>> events;
};

} // namespace Vst
} // namespace Steinberg
