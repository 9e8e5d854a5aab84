#ifndef ORVEX_TEST_COUNTINGALLOCATOR_H
#define ORVEX_TEST_COUNTINGALLOCATOR_H

// Replaces the global allocator of the test program with one that counts
// every allocation and, while a test asks it to, refuses large ones. Include
// it in one source file of a test program only.

#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long> g_allocations{0};
// Allocations of this many bytes or more fail; 0: none does.
inline std::atomic<std::size_t> g_refuseFrom{0};

// Allocations of the program so far.
inline long AllocationCount() { return g_allocations.load(); }

// While alive, every allocation of `bytes` or more throws std::bad_alloc.
struct RefuseAllocationsFrom {
    explicit RefuseAllocationsFrom(std::size_t bytes) { g_refuseFrom = bytes; }
    ~RefuseAllocationsFrom() { g_refuseFrom = 0; }
    RefuseAllocationsFrom(const RefuseAllocationsFrom&) = delete;
    RefuseAllocationsFrom& operator=(const RefuseAllocationsFrom&) = delete;
};

// Kept out of line, so the compiler does not pair a new expression with free.
__attribute__((noinline)) void ReleaseCounted(void* p) noexcept { std::free(p); }

void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t limit = g_refuseFrom.load(std::memory_order_relaxed);
    if (limit != 0 && n >= limit) throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { ReleaseCounted(p); }
void operator delete[](void* p) noexcept { ReleaseCounted(p); }
void operator delete(void* p, std::size_t) noexcept { ReleaseCounted(p); }
void operator delete[](void* p, std::size_t) noexcept { ReleaseCounted(p); }

#endif
