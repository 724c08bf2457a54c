#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

// AddressSanitizer and ThreadSanitizer bring their own allocator and replace
// malloc and operator new themselves; a second replacement here would fight
// theirs (glibc's __libc_* entry points bypass it, and ASan refuses to start).
// Under either one the counter listens to the sanitizer's allocation hook
// instead, which sees every allocation the replaced allocator hands out.
#if defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define MAROVEL_COUNT_THROUGH_SANITIZER 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define MAROVEL_COUNT_THROUGH_SANITIZER 1
#endif

#if MAROVEL_COUNT_THROUGH_SANITIZER
 #if __has_include(<sanitizer/allocator_interface.h>)
  #include <sanitizer/allocator_interface.h>
 #else
// GCC's runtimes export the hook but ship no header declaring it.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*malloc_hook) (const volatile void*, std::size_t),
                                                          void (*free_hook) (const volatile void*));
 #endif
#endif

namespace
{
// Plain zero-initialised thread-locals: reading them allocates nothing, which
// matters inside malloc itself.
thread_local std::size_t allocationsOnThisThread = 0;
thread_local int activeCounters = 0;

void countOne()
{
    if (activeCounters > 0)
        ++allocationsOnThisThread;
}
} // namespace

ScopedAllocationCount::ScopedAllocationCount() : startCount (allocationsOnThisThread) { ++activeCounters; }
ScopedAllocationCount::~ScopedAllocationCount() { --activeCounters; }
std::size_t ScopedAllocationCount::count() const { return allocationsOnThisThread - startCount; }

#if MAROVEL_COUNT_THROUGH_SANITIZER

namespace
{
// The sanitizer calls this once for each block its allocator hands out:
// malloc, calloc, realloc, aligned_alloc and every form of operator new.
void countSanitizerAllocation (const volatile void*, std::size_t) { countOne(); }
// The sanitizer installs a pair of hooks only, never one alone.
void ignoreRelease (const volatile void*) {}

// Installed before main, so before any counter exists. Should the sanitizer
// refuse (it holds a few hook pairs at most), nothing would be counted: the
// counter's own tests, which expect one allocation per call, then fail.
[[maybe_unused]] const int hooksInstalled =
    __sanitizer_install_malloc_and_free_hooks (countSanitizerAllocation, ignoreRelease);
} // namespace

#else

// glibc's own allocator entry points. The definitions of malloc, calloc and
// realloc below replace the C library's for the whole test process (shared
// libraries included), count the call and hand it on to these.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);

namespace
{
// operator new counts once and takes its memory from the C library directly,
// so that it is not counted a second time as a malloc.
void* countedAllocate (std::size_t size)
{
    countOne();
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* countedAllocateAligned (std::size_t size, std::align_val_t alignment)
{
    countOne();
    const auto align = static_cast<std::size_t> (alignment);
    const std::size_t rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    if (void* p = std::aligned_alloc (align, rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

extern "C" void* malloc (std::size_t size) noexcept
{
    countOne();
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size) noexcept
{
    countOne();
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* p, std::size_t size) noexcept
{
    countOne();
    return __libc_realloc (p, size);
}

void* operator new (std::size_t size) { return countedAllocate (size); }
void* operator new[] (std::size_t size) { return countedAllocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAllocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAllocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return countedAllocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return countedAllocateAligned (size, a); }

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

#endif
