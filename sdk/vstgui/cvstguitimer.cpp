#include "cvstguitimer.h"

namespace VSTGUI {

const IdStringPtr CVSTGUITimer::kMsgTimer = "timer fired";

CVSTGUITimer::CVSTGUITimer(CBaseObject* timerObject, uint32_t fireTime, bool doStart)
    : timerObject(timerObject), fireTime(fireTime)
{
    if (doStart)
        start();
}

CVSTGUITimer::~CVSTGUITimer()
{
    stop();
}

bool CVSTGUITimer::start()
{
    if (running)
        return false;
    running = RunLoop::get().addTimer(this, fireTime);
    return running;
}

bool CVSTGUITimer::stop()
{
    if (!running)
        return false;
    RunLoop::get().removeTimer(this);
    running = false;
    return true;
}

bool CVSTGUITimer::setFireTime(uint32_t newFireTime)
{
    if (fireTime == newFireTime)
        return false;
    const bool wasRunning = running;
    if (wasRunning)
        stop();
    fireTime = newFireTime;
    if (wasRunning)
        start();
    return true;
}

void CVSTGUITimer::onTimer()
{
    // The target may release this timer while it handles the message, here or on
    // another thread (whose removal waits for this call): nothing of the timer is
    // touched after the notification, and its reference count is left alone.
    if (CBaseObject* target = timerObject)
        target->notify(this, kMsgTimer);
}

} // namespace VSTGUI
