#include "dsp_memory.h"

#include <cstdlib>
#include <cstring>

DspMemoryTable dspMemoryTable = {std::malloc, std::calloc, std::realloc, std::free};

void* dspMalloc(int64_t n) {
    if (n <= 0) return nullptr;
    const auto total = static_cast<uint64_t>(n) + 68u;
    if (total > SIZE_MAX) return nullptr;
    auto* raw = static_cast<unsigned char*>(dspMemoryTable.allocate(static_cast<size_t>(total)));
    if (raw == nullptr) return nullptr;
    // The first 64-byte boundary at or above raw + 4; the raw address sits just below it.
    const uintptr_t rawAddress = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (rawAddress + 67u) & ~static_cast<uintptr_t>(63u);
    unsigned char* result = raw + (aligned - rawAddress);
    std::memcpy(result - sizeof(void*), &raw, sizeof(void*));
    return result;
}

void dspFree(void* p) {
    if (p == nullptr) return;
    void* raw = nullptr;
    std::memcpy(&raw, static_cast<unsigned char*>(p) - sizeof(void*), sizeof(void*));
    dspMemoryTable.release(raw);
}
