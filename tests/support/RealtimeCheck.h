#pragma once

// Counts heap allocations and mutex locks made by the calling thread between
// start() and stop(), so a test can show that an audio path stays real-time safe.
namespace RealtimeCheck {

struct Counts
{
    long allocations = 0;
    long locks = 0;
};

void start();
Counts stop();

// True when lock counting works in this build (it is off under ThreadSanitizer,
// which intercepts the same functions).
bool countsLocks();

} // namespace RealtimeCheck
