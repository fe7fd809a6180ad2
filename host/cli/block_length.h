#pragma once

#include <cstdint>

// Block lengths the module can run: powers of two whose transform (twice the block) has an
// order the module supports.
inline constexpr int32_t kMaxBlockLength = int32_t{1} << 25;

inline bool isUsableBlockLength(int64_t n) {
    return n >= 1 && n <= kMaxBlockLength && (n & (n - 1)) == 0;
}
