// How long a thread waits for the GUI kit while another turns the kit's loop without
// pause (a pump loop, or a host's runner turning fast), each turn calling a callback
// that works for 20 µs. The worker takes the kit `takes` times and reports its waits.
//
// Usage: kit_turns_bench [takes]   (default 200)
#include "runloop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Busy : VSTGUI::IEventCallback
{
    void onEvent() override
    {
        const auto end = Clock::now() + std::chrono::microseconds(20);
        while (Clock::now() < end)
        {
        }
    }
};

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main(int argc, char** argv)
{
    const int takes = argc > 1 ? std::atoi(argv[1]) : 200;
    if (takes < 1)
    {
        std::fprintf(stderr, "usage: kit_turns_bench [takes >= 1]\n");
        return 2;
    }
    VSTGUI::RunLoop& loop = VSTGUI::RunLoop::get();
    Busy busy;
    loop.addEventHandler(&busy, 0);
    std::atomic<bool> stop{false};
    std::thread turner([&] {
        while (!stop.load())
            loop.pump();
    });
    std::vector<Clock::duration> waits;
    waits.reserve(static_cast<size_t>(takes));
    for (int i = 0; i < takes; ++i)
    {
        const auto asked = Clock::now();
        {
            VSTGUI::KitLock hold;
            waits.push_back(Clock::now() - asked);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    stop = true;
    turner.join();
    loop.removeEventHandler(&busy);
    std::sort(waits.begin(), waits.end());
    std::printf("kit taken %d times against a loop turning without pause (20 us callbacks)\n",
                takes);
    std::printf("wait: median %.3f ms, 99th percentile %.3f ms, worst %.3f ms\n",
                ms(waits[waits.size() / 2]), ms(waits[waits.size() * 99 / 100]),
                ms(waits.back()));
    return 0;
}
