/*
 * Replaces the global operator new and delete and, unless built with the thread sanitizer,
 * pthread_mutex_lock and pthread_mutex_trylock, so that allocations and lock calls can be counted.
 * RealtimeCheck::start zeroes the counts and turns counting on, and stop turns it off and returns
 * what was counted. The flag and the counts are thread_local, so only the thread that called start
 * is counted; work on other threads never shows. Frees are never counted.
 */
#include "RealtimeCheck.h"

#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

namespace {

thread_local bool counting = false;
thread_local RealtimeCheck::Counts counts;

// malloc may answer null for size 0, so a zero size asks for 1 byte; a null from malloc then
// always means no memory, and throwing bad_alloc keeps the contract of plain new.
void* countedAlloc(std::size_t size)
{
    if (counting)
        ++counts.allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// posix_memalign rejects alignments below sizeof(void*), so smaller ones are raised; with 8-byte
// pointers, an alignment of 4 becomes 8.
void* countedAlignedAlloc(std::size_t size, std::size_t alignment)
{
    if (counting)
        ++counts.allocations;
    void* p = nullptr;
    if (posix_memalign(&p, alignment < sizeof(void*) ? sizeof(void*) : alignment,
                       size ? size : 1) != 0)
        throw std::bad_alloc();
    return p;
}

} // namespace

void* operator new(std::size_t size) { return countedAlloc(size); }
void* operator new[](std::size_t size) { return countedAlloc(size); }
// The nothrow forms count the same way but hand back malloc's null instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (counting)
        ++counts.allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (counting)
        ++counts.allocations;
    return std::malloc(size ? size : 1);
}
void* operator new(std::size_t size, std::align_val_t a)
{
    return countedAlignedAlloc(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a)
{
    return countedAlignedAlloc(size, static_cast<std::size_t>(a));
}
// Every form frees with free, since both malloc and posix_memalign memory are released that way;
// the size and alignment arguments are not needed.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

#if defined(__SANITIZE_THREAD__)
// With the thread sanitizer the lock functions are left untouched, and countsLocks then answers
// false.
#define FERROVANE_COUNT_LOCKS 0
#else
#define FERROVANE_COUNT_LOCKS 1
#endif

#if FERROVANE_COUNT_LOCKS
namespace {
using LockFn = int (*)(pthread_mutex_t*);
LockFn realLock = nullptr;
LockFn realTryLock = nullptr;
// Resolved before main, while one thread runs.
__attribute__((constructor)) void resolveLocks()
{
    // RTLD_NEXT skips this program's own definitions, so these are the library's lock functions
    // that the replacements below pass on to.
    realLock = reinterpret_cast<LockFn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    realTryLock = reinterpret_cast<LockFn>(dlsym(RTLD_NEXT, "pthread_mutex_trylock"));
}
} // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    if (counting)
        ++counts.locks;
    // A lock taken before the constructor has run resolves the functions here.
    if (!realLock)
        resolveLocks();
    return realLock(mutex);
}

extern "C" int pthread_mutex_trylock(pthread_mutex_t* mutex)
{
    if (counting)
        ++counts.locks;
    if (!realTryLock)
        resolveLocks();
    return realTryLock(mutex);
}
#endif

namespace RealtimeCheck {

void start()
{
    counts = Counts{};
    counting = true;
}

Counts stop()
{
    counting = false;
    return counts;
}

bool countsLocks()
{
    // Lets a test skip its lock check in builds where locks go uncounted.
    return FERROVANE_COUNT_LOCKS != 0;
}

} // namespace RealtimeCheck
