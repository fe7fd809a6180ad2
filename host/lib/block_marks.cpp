/*
 * Fills sample blocks with recognisable patterns and tests whether the patterns are still there.
 * Filling and testing pick the pattern the same way, so both calls need the same sample size, kind
 * and `which`, and `which` must be 0 or 1.
 */
#include "host/lib/block_marks.h"

#include <cstring>

namespace qbhost {

namespace {

// Held as integers and handled as bytes: a NaN never compares equal to itself, and a
// floating-point load can set its quiet bit.
constexpr uint64_t kDoubleMarks[2] = {0xFFF5A5A5A5A5A5A5ull, 0x7FF5A5A5A5A5A5A5ull};
constexpr uint32_t kFloatMarks[2] = {0xFFA5A5A5u, 0x7FA5A5A5u};
constexpr uint8_t kByteMarks[2] = {0xA5, 0x5A};

// Any size other than 8 gets the 4-byte mark, so floating samples must be 4 or 8 bytes wide.
const void* floatingMark(size_t sampleBytes, int which) {
    return sampleBytes == sizeof(uint64_t) ? static_cast<const void*>(&kDoubleMarks[which])
                                           : static_cast<const void*>(&kFloatMarks[which]);
}

}  // namespace

uint8_t markByte(int which) {
    return kByteMarks[which];
}

void markSamples(void* block, size_t count, size_t sampleBytes, bool floating, int which) {
    auto* at = static_cast<uint8_t*>(block);
    if (!floating) {
        std::memset(at, kByteMarks[which], count * sampleBytes);
        return;
    }
    const void* mark = floatingMark(sampleBytes, which);
    for (size_t i = 0; i < count; ++i) std::memcpy(at + i * sampleBytes, mark, sampleBytes);
}

// One changed sample is enough for false; an empty block counts as marked.
bool samplesHoldMark(const void* block, size_t count, size_t sampleBytes, bool floating,
                     int which) {
    const auto* at = static_cast<const uint8_t*>(block);
    if (!floating) {
        for (size_t i = 0; i < count * sampleBytes; ++i) {
            if (at[i] != kByteMarks[which]) return false;
        }
        return true;
    }
    const void* mark = floatingMark(sampleBytes, which);
    for (size_t i = 0; i < count; ++i) {
        if (std::memcmp(at + i * sampleBytes, mark, sampleBytes) != 0) return false;
    }
    return true;
}

}  // namespace qbhost
