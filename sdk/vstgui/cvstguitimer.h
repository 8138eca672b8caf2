// A periodic timer on the kit's run loop that notifies a target object. It fires on
// the loop's thread; it may be made, started, stopped and released on any other
// (not the audio thread): once stop or the last forget returns, it fires no more.
// Start, stop and a new period take the kit (see RunLoop).
#pragma once

#include "runloop.h"
#include "vstguibase.h"

#include <atomic>

namespace VSTGUI {

class CVSTGUITimer : public CBaseObject, private ITimerCallback
{
public:
    // The target is not owned; it receives notify(timer, kMsgTimer) at each firing.
    CVSTGUITimer(CBaseObject* timerObject, uint32_t fireTime = 100, bool doStart = false);
    // A timer that still runs stops when its last reference goes.
    ~CVSTGUITimer() override;

    bool start();
    bool stop();
    // A running timer restarts with the new period.
    bool setFireTime(uint32_t newFireTime);
    uint32_t getFireTime() const { return fireTime.load(); }
    bool isRunning() const { return running.load(); }

    // Compared by address: only this pointer means "timer fired".
    static const IdStringPtr kMsgTimer;

private:
    void onTimer() override;

    CBaseObject* timerObject;
    // Changed with the kit held (start, stop, setFireTime); read at any time.
    std::atomic<uint32_t> fireTime;
    std::atomic<bool> running{false};
};

} // namespace VSTGUI
