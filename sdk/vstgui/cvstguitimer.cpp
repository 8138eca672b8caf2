#include "cvstguitimer.h"

namespace VSTGUI {

const IdStringPtr CVSTGUITimer::kMsgTimer = "timer fired";

CVSTGUITimer::CVSTGUITimer(CBaseObject* timerObject, uint32_t fireTime, bool doStart,
                           const void* owner)
    : timerObject(timerObject), owner(owner), fireTime(fireTime)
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
    std::lock_guard<std::mutex> lock(guard);
    if (running.load())
        return false;
    running.store(RunLoop::get().addTimer(this, fireTime.load(), owner));
    return running.load();
}

bool CVSTGUITimer::stop()
{
    {
        std::lock_guard<std::mutex> lock(guard);
        if (!running.load())
            return false;
        RunLoop::get().unlistTimer(this);
        running.store(false);
    }
    RunLoop::get().awaitCalls(static_cast<ITimerCallback*>(this));
    return true;
}

bool CVSTGUITimer::setFireTime(uint32_t newFireTime)
{
    std::lock_guard<std::mutex> lock(guard);
    if (fireTime.load() == newFireTime)
        return false;
    fireTime.store(newFireTime);
    // A running timer is registered again with the new period.
    if (running.load())
        running.store(RunLoop::get().addTimer(this, newFireTime, owner));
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
