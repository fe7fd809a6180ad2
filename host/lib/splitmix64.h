#pragma once

#include <cstdint>

namespace qbhost {

// The host side's one seeded generator step (splitmix64): advances state and gives the next
// 64 bits. The same seed gives the same sequence on every platform and standard library, which
// the standard distributions do not promise; the demo's scenes and the validator's runs draw
// from it.
inline uint64_t splitmix64(uint64_t& state) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

}  // namespace qbhost
