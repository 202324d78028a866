#pragma once

// Catches allocations and mutex locks in code that must be real-time safe.
//
// While a guard is armed, every heap allocation or release (operator new and
// delete in all forms, malloc, calloc, realloc, free, posix_memalign,
// aligned_alloc, memalign) and every pthread_mutex_lock / trylock made on the
// guard's own thread is counted; other threads are not watched. Under
// AddressSanitizer or ThreadSanitizer the sanitizer's allocator hooks do the
// counting, and a reallocation counts as an allocation plus a release (see the
// constants below). Use:
//
//     RealtimeGuard guard;
//     codeUnderTest();
//     guard.disarm();
//     EXPECT_EQ (guard.allocations(), 0);
//
// Guards nest: an inner guard's events also count in the outer ones. Disarm
// (or leave the scope) before running anything that may allocate, such as a
// failing expectation.

#include <cstddef>

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define REALTIME_GUARD_SANITIZER_HOOKS 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer) || __has_feature (memory_sanitizer)
  #define REALTIME_GUARD_SANITIZER_HOOKS 1
 #endif
#endif

#ifndef REALTIME_GUARD_SANITIZER_HOOKS
 #define REALTIME_GUARD_SANITIZER_HOOKS 0
#endif

class RealtimeGuard
{
public:
    RealtimeGuard() noexcept;
    ~RealtimeGuard();

    RealtimeGuard (const RealtimeGuard&) = delete;
    RealtimeGuard& operator= (const RealtimeGuard&) = delete;

    /** Stops counting; the figures stay readable. Calling it twice is harmless. */
    void disarm() noexcept;
    bool isArmed() const noexcept { return armed; }

    /** Heap allocations (including reallocations) seen while armed. */
    int allocations() const noexcept { return allocationCount; }
    /** Heap releases of non-null pointers seen while armed. */
    int deallocations() const noexcept { return deallocationCount; }
    /** Mutex lock and trylock calls seen while armed. */
    int mutexLocks() const noexcept { return mutexLockCount; }
    /** Address of the i-th locked mutex, for the first maxRecordedMutexes locks; null otherwise. */
    const void* mutexAddress (int i) const noexcept;

    static constexpr int maxRecordedMutexes = 32;

    /** True in sanitizer builds, where a reallocation also counts as a release. */
    static constexpr bool countsThroughSanitizerHooks = REALTIME_GUARD_SANITIZER_HOOKS != 0;

    /** False under ThreadSanitizer, whose runtime reports no posix_memalign, aligned_alloc or memalign. */
   #if defined (__SANITIZE_THREAD__)
    static constexpr bool countsAlignedCAllocations = false;
   #else
    static constexpr bool countsAlignedCAllocations = true;
   #endif

    // Called by the interposed functions only.
    static void noteAllocation() noexcept;
    static void noteDeallocation() noexcept;
    static void noteMutexLock (const void* mutex) noexcept;

private:
    RealtimeGuard* outer = nullptr;
    bool armed = true;
    int allocationCount = 0;
    int deallocationCount = 0;
    int mutexLockCount = 0;
    const void* mutexes[maxRecordedMutexes] = {};
};
