#include "dsp/dsp_memory.h"

#include <cstdlib>
#include <cstring>

DspMemoryTable dspMemoryTable = {std::malloc, std::free};

namespace {

// Room below the result for the raw address: 4 bytes on 32-bit targets, and a whole pointer
// where pointers are wider, so an allocator that only aligns to 4 bytes is never written below.
constexpr uintptr_t kHeaderBytes = sizeof(void*) > 4 ? sizeof(void*) : 4;

}  // namespace

void* dspMalloc(int64_t n) {
    if (n <= 0) return nullptr;
    const auto total = static_cast<uint64_t>(n) + 64u + kHeaderBytes;
    if (total > SIZE_MAX) return nullptr;
    auto* raw = static_cast<unsigned char*>(dspMemoryTable.allocate(static_cast<size_t>(total)));
    if (raw == nullptr) return nullptr;
    // The first 64-byte boundary at or above raw + kHeaderBytes; the raw address sits just below.
    const uintptr_t rawAddress = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (rawAddress + kHeaderBytes + 63u) & ~static_cast<uintptr_t>(63u);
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
