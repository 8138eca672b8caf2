// Reference counts taken on several threads at once: kThreads threads, started
// together, each make a call kCallsPerThread times and keep what it returned.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace TestHost {

constexpr int kThreads = 4;
constexpr int kCallsPerThread = 100000;

// Every value the calls returned, sorted.
template <typename Call>
std::vector<uint32_t> onAllThreads(Call call)
{
    std::vector<std::vector<uint32_t>> returned(kThreads);
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            std::vector<uint32_t>& mine = returned[static_cast<size_t>(t)];
            mine.reserve(kCallsPerThread);
            waiting.fetch_sub(1);
            while (waiting.load() > 0)
                std::this_thread::yield();
            for (int i = 0; i < kCallsPerThread; ++i)
                mine.push_back(call());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::vector<uint32_t> all;
    for (const std::vector<uint32_t>& mine : returned)
        all.insert(all.end(), mine.begin(), mine.end());
    std::sort(all.begin(), all.end());
    return all;
}

// How many places of `sorted` do not hold `first`, `first` + 1, ... in turn: 0 when
// every count from `first` up was returned exactly once.
inline size_t wrongCounts(const std::vector<uint32_t>& sorted, uint32_t first)
{
    size_t wrong = 0;
    for (size_t i = 0; i < sorted.size(); ++i)
        if (sorted[i] != first + static_cast<uint32_t>(i))
            ++wrong;
    return wrong;
}

} // namespace TestHost
