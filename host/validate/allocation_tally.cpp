/*
 * Keeps the process-wide totals that the allocation wrappers and hooks add to and the validator
 * reads. It works on atomics alone, since an allocation in here would re-enter the counting.
 */
#include "host/validate/allocation_tally.h"

#include <atomic>
#include <cstdint>

#include "host/validate/allocation_counter.h"

namespace qbvalidate {

namespace {

// Constant-initialised, so they count allocations made before any constructor runs.
std::atomic<uint64_t> g_allocations{0};
std::atomic<uint64_t> g_releases{0};
std::atomic<uint64_t> g_largestBytes{0};

}  // namespace

void countAllocation(size_t bytes) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    uint64_t largest = g_largestBytes.load(std::memory_order_relaxed);
    // A failed exchange reloads `largest`: with 100 stored, a request of 300 gives up if another
    // thread has just stored 500.
    while (bytes > largest &&
           !g_largestBytes.compare_exchange_weak(largest, bytes, std::memory_order_relaxed)) {
    }
}

void countRelease() {
    g_releases.fetch_add(1, std::memory_order_relaxed);
}

AllocationTally allocationTally() {
    // Three separate loads, so totals may shift between them while other threads allocate.
    return {g_allocations.load(std::memory_order_relaxed),
            g_releases.load(std::memory_order_relaxed),
            g_largestBytes.load(std::memory_order_relaxed)};
}

void resetLargestAllocation() {
    g_largestBytes.store(0, std::memory_order_relaxed);
}

}  // namespace qbvalidate
