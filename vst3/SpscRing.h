// A fixed-capacity ring that hands values from one producer thread to one
// consumer thread without allocating, locking or blocking. A value that finds
// the ring full is dropped and counted. The values are copied in and out whole,
// so they must not own anything.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace Steinberg {
namespace Vst {

template <typename T, size_t Capacity>
class SpscRing
{
    static_assert(Capacity > 0 && (Capacity & (Capacity - 1)) == 0,
                  "the capacity is a power of two, so an index wraps with a mask");
    static_assert(std::is_trivially_copyable<T>::value, "values are copied, never owned");

public:
    // --- producer thread only ---
    // False, and the value is counted as dropped, when the ring is full.
    bool tryPush(const T& value) noexcept
    {
        const uint64_t write = writeIndex.load(std::memory_order_relaxed);
        // Acquire: the consumer has finished reading every slot it has released.
        if (write - readIndex.load(std::memory_order_acquire) == Capacity)
        {
            dropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        slots[write & (Capacity - 1)] = value;
        // Release: the slot's value is visible before the consumer sees the index.
        writeIndex.store(write + 1, std::memory_order_release);
        return true;
    }

    // --- consumer thread only ---
    // False when the ring is empty; `value` is then untouched.
    bool tryPop(T& value) noexcept
    {
        const uint64_t read = readIndex.load(std::memory_order_relaxed);
        if (read == writeIndex.load(std::memory_order_acquire))
            return false;
        value = slots[read & (Capacity - 1)];
        readIndex.store(read + 1, std::memory_order_release);
        return true;
    }

    // --- any thread ---
    // Values that found the ring full since it was made.
    uint64_t droppedCount() const noexcept { return dropped.load(std::memory_order_relaxed); }

    static constexpr size_t capacity() noexcept { return Capacity; }

private:
    // The indices count every value ever pushed and popped; 64 bits never wrap
    // in practice, and their difference is the number of values waiting.
    std::array<T, Capacity> slots{};
    std::atomic<uint64_t> writeIndex{0};
    std::atomic<uint64_t> readIndex{0};
    std::atomic<uint64_t> dropped{0};
};

} // namespace Vst
} // namespace Steinberg
