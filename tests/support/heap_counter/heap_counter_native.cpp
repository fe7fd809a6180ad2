#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/support/heap_counter.h"

namespace {

std::atomic<long> gNewCalls{0};
std::atomic<long> gDeleteCalls{0};
std::atomic<const void*> gWatched{nullptr};
std::atomic<long> gWatchedReleases{0};

// Out of line, so that the compiler does not pair the replaced operators with malloc and free.
[[gnu::noinline]] void* countedAllocate(std::size_t bytes) {
    gNewCalls.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) return p;
    throw std::bad_alloc();
}

[[gnu::noinline]] void countedRelease(void* p) noexcept {
    if (p != nullptr) {
        gDeleteCalls.fetch_add(1, std::memory_order_relaxed);
        if (p == gWatched.load(std::memory_order_relaxed)) {
            gWatchedReleases.fetch_add(1, std::memory_order_relaxed);
        }
    }
    std::free(p);
}

}  // namespace

namespace heap_counter {

long newCalls() {
    return gNewCalls.load();
}
long deleteCalls() {
    return gDeleteCalls.load();
}

void watch(const void* p) {
    gWatchedReleases.store(0);
    gWatched.store(p);
}

long stop() {
    gWatched.store(nullptr);
    return gWatchedReleases.load();
}

}  // namespace heap_counter

void* operator new(std::size_t bytes) {
    return countedAllocate(bytes);
}
void* operator new[](std::size_t bytes) {
    return countedAllocate(bytes);
}
// The nothrow forms too: otherwise they come from the run-time library while the delete
// replaced here releases what they return (a mismatch the sanitizers report).
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    try {
        return countedAllocate(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
    try {
        return countedAllocate(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    countedRelease(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    countedRelease(p);
}
void operator delete(void* p) noexcept {
    countedRelease(p);
}
void operator delete[](void* p) noexcept {
    countedRelease(p);
}
void operator delete(void* p, std::size_t) noexcept {
    countedRelease(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    countedRelease(p);
}
