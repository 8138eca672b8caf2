// The GUI kit's run loop on top of a VST 3 host's Linux run loop: while an editor
// view is attached, one tick timer and a handler for each of the editor's event
// descriptors (its window's X connection) are registered with the host's IRunLoop,
// and each of the host's calls turns the kit for that editor (RunLoop::turn(owner))
// on whatever thread the host calls from; the editor's timers are due or not by the
// kit's own clock. Another editor's registrations never turn this one.
//
// A host may hold its handler list's lock while it calls a handler, and that call
// waits for the kit: so start and stop are called without the kit, and the handlers
// the host was given never reach anything that can go away. They come from a pool
// that only grows while the library is loaded, and a call that comes after stop, or
// while stop runs on another thread, finds its handler idle and returns.
#pragma once

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"

#include <vector>

namespace Steinberg {
namespace Vst {

class HostRunLoop
{
public:
    // How often the host's loop turns the kit.
    static constexpr Linux::TimerInterval kTickMs = 5;

    // Keeps a reference to the host's loop until destroyed. `owner` is the editor the
    // loop drives (AEffGUIEditor::loopOwner).
    explicit HostRunLoop(Linux::IRunLoop* loop, const void* owner = nullptr);
    // Stops.
    ~HostRunLoop();

    HostRunLoop(const HostRunLoop&) = delete;
    HostRunLoop& operator=(const HostRunLoop&) = delete;

    // Registers the tick and the descriptors with the host's loop, which drives the
    // kit from now on (the kit's own loop stands still). False, with nothing
    // registered, when the host takes neither. Never with the kit held.
    bool start();
    // Unregisters what start registered. Never with the kit held.
    void stop();

    Linux::IRunLoop* getHostLoop() const { return loop; }

private:
    class Handler;

    IPtr<Linux::IRunLoop> loop;
    const void* owner;
    Handler* tick = nullptr;
    std::vector<Handler*> watchers;
    bool started = false;
};

} // namespace Vst
} // namespace Steinberg
