// The suite's global operator new and delete: malloc and free, with the releases of one
// watched block counted, so that a test sees whether a destructor gave the memory back.
#include <atomic>
#include <cstdlib>
#include <new>

#include "release_counter.h"

namespace {

std::atomic<const void*> gWatched{nullptr};
std::atomic<long> gReleases{0};

// Out of line, so that the compiler does not pair the replaced operators with malloc and free.
[[gnu::noinline]] void* plainAllocate(std::size_t bytes) {
    if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) return p;
    throw std::bad_alloc();
}

[[gnu::noinline]] void countedRelease(void* p) noexcept {
    if (p != nullptr && p == gWatched.load(std::memory_order_relaxed)) {
        gReleases.fetch_add(1, std::memory_order_relaxed);
    }
    std::free(p);
}

}  // namespace

namespace release_counter {

void watch(const void* p) {
    gReleases.store(0);
    gWatched.store(p);
}

long stop() {
    gWatched.store(nullptr);
    return gReleases.load();
}

}  // namespace release_counter

void* operator new(std::size_t bytes) {
    return plainAllocate(bytes);
}
void* operator new[](std::size_t bytes) {
    return plainAllocate(bytes);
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
