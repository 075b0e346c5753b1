/*
 * Replaces the global operator new and delete so that each thread counts its own allocations.
 * Every form of new ends in one of two helpers, which raise the thread's count and take memory
 * from the C heap; every form of delete hands the memory back with free and leaves the count
 * alone. A counter object remembers the count at its construction and reports the difference, so
 * several can overlap without disturbing each other. Direct malloc calls are not counted.
 */
#include "tests/support/alloc/AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace
{
// Plain thread-local data, so counting needs no allocation and no initialisation order.
thread_local long long tAllocations = 0;

void* Allocate(std::size_t size)
{
    // Counted before malloc runs, so a failed attempt counts too.
    ++tAllocations;
    // malloc(0) may return null, which the throwing forms would take for exhausted memory; one
    // byte avoids that.
    return std::malloc(size == 0 ? 1 : size);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment)
{
    ++tAllocations;
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (size + align - 1) / align * align;
    // With alignment 16, a size of 20 becomes 35 / 16 * 16 = 32. Size 0 rounds to 0, so one whole
    // alignment unit is requested instead.
    return std::aligned_alloc(align, rounded == 0 ? align : rounded);
}
} // namespace

namespace korveld::testing
{

AllocationCounter::AllocationCounter() : mStart(tAllocations) {}

long long AllocationCounter::Count() const
{
    // Reads the calling thread's count, so ask on the thread that built the counter: started at
    // 120 and read at 123, it answers 3.
    return tAllocations - mStart;
}

} // namespace korveld::testing

// The replacements pair malloc with free on purpose; g++ cannot see that they replace each other.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size)
{
    if (void* p = Allocate(size))
    {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    // Forwards to the single-object form, which does the counting; counting here as well would
    // make one array allocation two.
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    if (void* p = AllocateAligned(size, alignment))
    {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return operator new(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, alignment);
}

void operator delete(void* p) noexcept
{
    // free accepts null, as operator delete must, and also releases aligned_alloc memory, so the
    // aligned forms below need nothing different.
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
