/*
 * Replaces the program's global operator new and delete so that a CAllocationCount can count
 * allocations on its own thread. The constructor zeroes a thread-local counter and turns counting
 * on, operator new adds one per call while counting is on, count() reads the counter and the
 * destructor turns counting off. Counters do not nest: a second one on the same thread zeroes the
 * count, and the first one's destructor stops counting for both.
 */
#include "diag/AllocationCount.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool counting = false;
thread_local std::size_t allocations = 0;
} // namespace

CAllocationCount::CAllocationCount()
{
    allocations = 0;
    counting = true;
}

CAllocationCount::~CAllocationCount()
{
    counting = false;
}

std::size_t CAllocationCount::count() const
{
    return allocations;
}

// The program's operator new: the test program's own, counting when asked.
void *operator new(std::size_t size)
{
    if (counting)
        ++allocations;
    // A zero-size request asks malloc for one byte, so even new of size zero gets a distinct
    // non-null pointer.
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept
{
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}
