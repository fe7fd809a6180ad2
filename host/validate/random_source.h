#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "host/lib/splitmix64.h"

namespace qbvalidate {

// The validator's draws over the host side's seeded generator (splitmix64.h).
class RandomSource {
  public:
    explicit RandomSource(uint64_t seed) : state_(seed) {}

    uint64_t next() { return qbhost::splitmix64(state_); }
    // Uniform in [0, n); 0 for n == 0.
    uint64_t below(uint64_t n) { return n == 0 ? 0 : next() % n; }
    // An index into a container of n elements.
    size_t index(size_t n) { return static_cast<size_t>(below(n)); }
    int32_t between(int32_t lo, int32_t hi) {
        return static_cast<int32_t>(
            lo + static_cast<int64_t>(below(static_cast<uint64_t>(int64_t{hi} - lo + 1))));
    }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
    bool chance(double p) { return unit() < p; }
    uint32_t word() { return static_cast<uint32_t>(next() >> 32); }
    // A double with arbitrary bits (NaNs, infinities and subnormals included).
    double anyBits() {
        const uint64_t bits = next();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    template <typename T, size_t N>
    const T& pick(const T (&items)[N]) {
        return items[below(N)];
    }
    template <typename T>
    const T& pick(std::span<const T> items) {
        return items[below(items.size())];
    }

    // A generator for a part of the work, independent of how much the others drew.
    RandomSource fork(uint64_t salt) const {
        return RandomSource(state_ ^ (salt * 0xd1b54a32d192ed03ull));
    }

  private:
    uint64_t state_;
};

}  // namespace qbvalidate
