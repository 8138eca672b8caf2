// A periodic timer on the kit's run loop that notifies a target object. It fires in a
// turn of the loop for its owner (the editor it works for, see RunLoop), on the
// thread that turns it; it may be made, started, stopped and released on any other
// (not the audio thread): once stop or the last forget returns, it fires no more.
// None of them takes the kit (see RunLoop): an effect may make and release its
// editor's timer while another thread turns the kit.
#pragma once

#include "runloop.h"
#include "vstguibase.h"

#include <atomic>
#include <mutex>

namespace VSTGUI {

class CVSTGUITimer : public CBaseObject, private ITimerCallback
{
public:
    // The target is not owned; it receives notify(timer, kMsgTimer) at each firing.
    // `owner` names the editor whose driver fires the timer (null: the kit's own).
    CVSTGUITimer(CBaseObject* timerObject, uint32_t fireTime = 100, bool doStart = false,
                 const void* owner = nullptr);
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
    const void* const owner;
    // Start, stop and setFireTime one at a time; never held while a stop waits for a
    // firing on another thread, which may itself start or stop this timer.
    std::mutex guard;
    // Changed under `guard`; read at any time.
    std::atomic<uint32_t> fireTime;
    std::atomic<bool> running{false};
};

} // namespace VSTGUI
