/*
 * Puts counting versions of the C allocation functions, operator new and delete and the pthread
 * lock calls in front of the real ones. Each thread keeps a linked list of its live guards, headed
 * by innermostGuard and chained through outer. An interposed function first calls a note function,
 * which walks that list and raises the counters of the armed guards, then forwards to glibc. With
 * no guard on the thread the walk ends at once. Sanitizer builds leave the heap functions out and
 * feed the same counters from hooks; the lock functions are interposed in both builds.
 */
#include "support/RealtimeGuard.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>

// Under AddressSanitizer or ThreadSanitizer the sanitizer's allocator must stay
// in charge of the heap: allocations are counted through its hooks instead of
// replacing malloc and operator new.
#if ! REALTIME_GUARD_SANITIZER_HOOKS
// glibc's own allocator entry points. Forwarding to them (instead of looking
// the next malloc up with dlsym) means the hooks never depend on a lookup that
// could itself allocate.
extern "C"
{
    // The linker matches extern "C" functions by name alone, so these signatures have to agree
    // with glibc's by hand.
    void* __libc_malloc (std::size_t size);
    void* __libc_calloc (std::size_t count, std::size_t size);
    void* __libc_realloc (void* pointer, std::size_t size);
    void __libc_free (void* pointer);
    void* __libc_memalign (std::size_t alignment, std::size_t size);
}
#endif

extern "C"
{
    // Fallbacks when a lock arrives while the lookup of the real functions is
    // still running on the same thread: glibc's internal names, bound by version.
    int realtimeGuardCompatMutexLock (pthread_mutex_t* mutex);
    int realtimeGuardCompatMutexTrylock (pthread_mutex_t* mutex);
}

// The local names are aliases for versioned glibc symbols. GLIBC_2.2.5 is the base version on
// x86-64; other architectures start from a different one and would need their own here.
__asm__ (".symver realtimeGuardCompatMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");
__asm__ (".symver realtimeGuardCompatMutexTrylock, __pthread_mutex_trylock@GLIBC_2.2.5");

namespace
{
    // Initial-exec TLS in the executable: reading it never allocates or locks,
    // not even on a thread's first access.
    __attribute__ ((tls_model ("initial-exec"))) thread_local RealtimeGuard* innermostGuard = nullptr;
    // Per thread, so that only the thread doing the lookup is sent to the fallback. Another thread
    // that locks meanwhile runs the lookup itself.
    __attribute__ ((tls_model ("initial-exec"))) thread_local bool resolvingMutexFunctions = false;

    using MutexFunction = int (*) (pthread_mutex_t*);

    // Null means not looked up yet. Both slots are constant-initialised, so a lock taken by an
    // early constructor already finds a valid null here.
    std::atomic<MutexFunction> realMutexLock { nullptr };
    std::atomic<MutexFunction> realMutexTrylock { nullptr };

    // RTLD_NEXT skips the definitions in this executable. A plain lookup would find the interposed
    // function itself, which would then call itself without end.
    MutexFunction lookUpNext (const char* name, MutexFunction fallback) noexcept
    {
        void* symbol = dlsym (RTLD_NEXT, name);

        if (symbol == nullptr)
            return fallback;

        // The bytes are copied because C++ does not guarantee a cast from an object pointer to a
        // function pointer; the assertion covers the size.
        MutexFunction function = nullptr;
        static_assert (sizeof (function) == sizeof (symbol));
        std::memcpy (&function, &symbol, sizeof (function));
        return function;
    }

    void resolveMutexFunctions() noexcept
    {
        // The flag must be up before dlsym runs, since dlsym may lock a mutex and so come back
        // into pthread_mutex_lock on this thread. With the flag set that call takes the fallback
        // instead of starting another lookup.
        resolvingMutexFunctions = true;
        realMutexLock.store (lookUpNext ("pthread_mutex_lock", realtimeGuardCompatMutexLock), std::memory_order_release);
        realMutexTrylock.store (lookUpNext ("pthread_mutex_trylock", realtimeGuardCompatMutexTrylock), std::memory_order_release);
        resolvingMutexFunctions = false;
    }

    // Returns a function that can be called in every case: the stored one, the fallback during a
    // lookup, or the result of a fresh lookup, which is at worst the fallback too. Two threads may
    // both do the lookup; they store the same pointers, so no lock is needed.
    MutexFunction mutexFunction (std::atomic<MutexFunction>& slot, MutexFunction fallback) noexcept
    {
        if (auto function = slot.load (std::memory_order_acquire))
            return function;

        // Re-entered from inside the lookup: use glibc's internal name directly.
        if (resolvingMutexFunctions)
            return fallback;

        resolveMutexFunctions();
        return slot.load (std::memory_order_acquire);
    }

    // Look the lock functions up before main, while the process is single-threaded.
    __attribute__ ((constructor)) void resolveAtLoad()
    {
        // An earlier constructor may have locked something and filled the slots already. Testing
        // one slot is enough, because one call fills both.
        if (realMutexLock.load (std::memory_order_acquire) == nullptr)
            resolveMutexFunctions();
    }

}

//==============================================================================
RealtimeGuard::RealtimeGuard() noexcept
    : outer (innermostGuard)
{
    // From here on this thread's events reach the guard, as armed starts out true.
    innermostGuard = this;
}

// Must run on the thread that built the guard, since the list it is unlinked from is thread-local.
RealtimeGuard::~RealtimeGuard()
{
    armed = false;

    // Guards are scoped, so this is normally the innermost one; unlink it anyway.
    for (RealtimeGuard** link = &innermostGuard; *link != nullptr; link = &(*link)->outer)
    {
        // Holding the address of the link rather than the guard lets the head and later entries be
        // removed alike. With B inside A, the list is B, A: removing A rewrites B's outer,
        // removing B rewrites innermostGuard.
        if (*link == this)
        {
            *link = outer;
            break;
        }
    }
}

void RealtimeGuard::disarm() noexcept
{
    // The guard stays linked; the note functions merely pass over it, so outer guards go on
    // counting.
    armed = false;
}

const void* RealtimeGuard::mutexAddress (int i) const noexcept
{
    // The count can exceed the array. After 40 locks only 0 to 31 have an address, after 3 locks
    // only 0 to 2.
    if (i < 0 || i >= maxRecordedMutexes || i >= mutexLockCount)
        return nullptr;

    return mutexes[i];
}

// Runs inside malloc and operator new, so it must not allocate, lock or throw.
void RealtimeGuard::noteAllocation() noexcept
{
    for (auto* g = innermostGuard; g != nullptr; g = g->outer)
        if (g->armed)
            ++g->allocationCount;
}

void RealtimeGuard::noteDeallocation() noexcept
{
    for (auto* g = innermostGuard; g != nullptr; g = g->outer)
        if (g->armed)
            ++g->deallocationCount;
}

void RealtimeGuard::noteMutexLock (const void* mutex) noexcept
{
    for (auto* g = innermostGuard; g != nullptr; g = g->outer)
    {
        // A disarmed guard is skipped rather than ending the walk, because guards further out may
        // still be armed.
        if (! g->armed)
            continue;

        // The count before the increment is the index of the free slot: the first lock goes to
        // slot 0. Once the array is full the address is dropped, but the lock is still counted.
        if (g->mutexLockCount < maxRecordedMutexes)
            g->mutexes[g->mutexLockCount] = mutex;

        ++g->mutexLockCount;
    }
}

#if REALTIME_GUARD_SANITIZER_HOOKS
//==============================================================================
// Allocation hooks of the sanitizer's allocator. It reports a reallocation as a
// new block plus the release of the old one.

extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, std::size_t),
                                                          void (*freeHook) (const volatile void*));

namespace
{
    void countSanitizerAllocation (const volatile void*, std::size_t) { RealtimeGuard::noteAllocation(); }
    void countSanitizerRelease (const volatile void*) { RealtimeGuard::noteDeallocation(); }

    // Runs as a constructor so that the hooks are in place before main and thus before a test can
    // create a guard there.
    __attribute__ ((constructor)) void installSanitizerHooks()
    {
        __sanitizer_install_malloc_and_free_hooks (countSanitizerAllocation, countSanitizerRelease);
    }
}

#else
namespace
{
    // The rule posix_memalign sets: a power of two that is a multiple of the pointer size. A power
    // of two shares no bit with the number below it: 16 & 15 is 0, but 24 & 23 is 16. With 8-byte
    // pointers 4 fails the last test.
    bool isValidAlignment (std::size_t alignment) noexcept
    {
        return alignment != 0 && (alignment & (alignment - 1)) == 0 && alignment % sizeof (void*) == 0;
    }
}

//==============================================================================
// C allocation functions of the whole test process.

extern "C" void* malloc (std::size_t size) noexcept
{
    // Counted before forwarding, so a request that fails counts as well.
    RealtimeGuard::noteAllocation();
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size) noexcept
{
    RealtimeGuard::noteAllocation();
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* pointer, std::size_t size) noexcept
{
    // One allocation, whether the block moves, stays or is new. glibc releases the old block
    // internally, not through the free below, so no release is counted.
    RealtimeGuard::noteAllocation();
    return __libc_realloc (pointer, size);
}

extern "C" void free (void* pointer) noexcept
{
    // Freeing null does nothing and is not a release.
    if (pointer != nullptr)
        RealtimeGuard::noteDeallocation();

    __libc_free (pointer);
}

extern "C" int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    // A rejected alignment returns before the count, as the heap is never touched. The error is
    // the return value.
    if (! isValidAlignment (alignment))
        return EINVAL;

    RealtimeGuard::noteAllocation();
    void* pointer = __libc_memalign (alignment, size);

    // On failure the caller's pointer is left as it was.
    if (pointer == nullptr)
        return ENOMEM;

    *result = pointer;
    return 0;
}

extern "C" void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    RealtimeGuard::noteAllocation();
    return __libc_memalign (alignment, size);
}

extern "C" void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    RealtimeGuard::noteAllocation();
    return __libc_memalign (alignment, size);
}

#endif

//==============================================================================
// Mutex locks of the whole test process.

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    // Noted before the call, so the lock is on record even if the thread then blocks.
    RealtimeGuard::noteMutexLock (mutex);
    return mutexFunction (realMutexLock, realtimeGuardCompatMutexLock) (mutex);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex) noexcept
{
    // Counted whatever the outcome, including when the mutex is busy.
    RealtimeGuard::noteMutexLock (mutex);
    return mutexFunction (realMutexTrylock, realtimeGuardCompatMutexTrylock) (mutex);
}

#if ! REALTIME_GUARD_SANITIZER_HOOKS
//==============================================================================
// Global operator new and delete, all forms, on top of the counted C functions.

namespace
{
    // A size of 0 asks for 1 byte, so that null can only mean failure. The new handler may free
    // memory, hence the retry; the loop ends with a block or an exception. The count comes from
    // the malloc above, once for each attempt.
    void* allocateOrThrow (std::size_t size)
    {
        for (;;)
        {
            if (void* pointer = std::malloc (size != 0 ? size : 1))
                return pointer;

            if (auto handler = std::get_new_handler())
                handler();
            else
                throw std::bad_alloc();
        }
    }

    void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
    {
        std::size_t a = static_cast<std::size_t> (alignment);

        // posix_memalign refuses anything below the pointer size, so an alignment of 4 becomes 8
        // on a 64-bit system, which still satisfies the request.
        if (a < sizeof (void*))
            a = sizeof (void*);

        for (;;)
        {
            void* pointer = nullptr;

            if (posix_memalign (&pointer, a, size != 0 ? size : 1) == 0)
                return pointer;

            if (auto handler = std::get_new_handler())
                handler();
            else
                throw std::bad_alloc();
        }
    }

    // The nothrow forms must report failure as null, so an exception thrown by a new handler is
    // swallowed here too.
    void* allocateOrNull (std::size_t size) noexcept
    {
        try
        {
            return allocateOrThrow (size);
        }
        catch (...)
        {
            return nullptr;
        }
    }

    void* allocateAlignedOrNull (std::size_t size, std::align_val_t alignment) noexcept
    {
        try
        {
            return allocateAlignedOrThrow (size, alignment);
        }
        catch (...)
        {
            return nullptr;
        }
    }
}

// Each form goes through a counted C function, so a successful first attempt counts as exactly one
// allocation.
void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateAlignedOrNull (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateAlignedOrNull (size, alignment); }

void operator delete (void* pointer) noexcept { std::free (pointer); }
void operator delete[] (void* pointer) noexcept { std::free (pointer); }
void operator delete (void* pointer, const std::nothrow_t&) noexcept { std::free (pointer); }
void operator delete[] (void* pointer, const std::nothrow_t&) noexcept { std::free (pointer); }
void operator delete (void* pointer, std::size_t) noexcept { std::free (pointer); }
void operator delete[] (void* pointer, std::size_t) noexcept { std::free (pointer); }
// Blocks from posix_memalign are released with plain free, so size and alignment can be ignored.
void operator delete (void* pointer, std::align_val_t) noexcept { std::free (pointer); }
void operator delete[] (void* pointer, std::align_val_t) noexcept { std::free (pointer); }
void operator delete (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { std::free (pointer); }
void operator delete[] (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { std::free (pointer); }
void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept { std::free (pointer); }
void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept { std::free (pointer); }
#endif
