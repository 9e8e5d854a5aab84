#ifndef ORVEX_TEST_COUNTINGALLOCATOR_H
#define ORVEX_TEST_COUNTINGALLOCATOR_H

// Replaces the global allocator of the test program with one that counts
// every allocation. Include it in one source file of a test program only.

#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long> g_allocations{0};

// Allocations of the program so far.
inline long AllocationCount() { return g_allocations.load(); }

// Kept out of line, so the compiler does not pair a new expression with free.
__attribute__((noinline)) void ReleaseCounted(void* p) noexcept { std::free(p); }

void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { ReleaseCounted(p); }
void operator delete[](void* p) noexcept { ReleaseCounted(p); }
void operator delete(void* p, std::size_t) noexcept { ReleaseCounted(p); }
void operator delete[](void* p, std::size_t) noexcept { ReleaseCounted(p); }

#endif
