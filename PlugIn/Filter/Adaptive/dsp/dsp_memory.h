#pragma once

#include <cstddef>
#include <cstdint>

// The allocation functions the library obtains memory through: allocate and release.
// Initialised to the standard run-time functions.
struct DspMemoryTable {
    void* (*allocate)(size_t bytes);
    void (*release)(void* block);
};
extern DspMemoryTable dspMemoryTable;

// 64-byte-aligned allocation; null for n <= 0 or when memory cannot be had.
void* dspMalloc(int64_t n);
void dspFree(void* p);
