#pragma once

#include <cstddef>
#include <cstdlib>

// The signal-processing library's allocations, counted, with a failure on request: installed
// in its memory table by the tests that check what a filter allocates and how it fails.
struct CountedDspAllocations {
    static inline long allocations = 0;
    static inline long releases = 0;
    static inline long failFrom = -1;  // the allocation (0-based) from which on all fail

    static void* allocate(size_t bytes) {
        if (failFrom >= 0 && allocations >= failFrom) return nullptr;
        ++allocations;
        return std::malloc(bytes);
    }
    static void release(void* p) {
        if (p != nullptr) ++releases;
        std::free(p);
    }
};
