#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <span>

namespace qbhost {

// The host side's one seeded generator (splitmix64): the same seed gives the same draws on
// every platform and standard library, which the standard distributions do not promise. The
// demo's scenes, the validator's runs and the tests draw from it, so a seed fixes their samples
// and cases.
class SeededRandom {
  public:
    explicit SeededRandom(uint64_t seed) : state_(seed) {}

    // The next 64 bits.
    uint64_t next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n); 0 for n == 0.
    uint64_t below(uint64_t n) { return n == 0 ? 0 : next() % n; }
    // An index into a container of n elements.
    size_t index(size_t n) { return static_cast<size_t>(below(n)); }
    int32_t between(int32_t lo, int32_t hi) {
        return static_cast<int32_t>(
            lo + static_cast<int64_t>(below(static_cast<uint64_t>(int64_t{hi} - lo + 1))));
    }
    // Uniform in [0, 1), on the grid of 2^-53.
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // Uniform in (0, 1): the same grid shifted by half a step, so that neither end is drawn
    // (a logarithm of it is finite).
    double openUnit() { return (static_cast<double>(next() >> 11) + 0.5) * 0x1.0p-53; }
    double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
    bool chance(double p) { return unit() < p; }
    uint32_t word() { return static_cast<uint32_t>(next() >> 32); }
    // Zero mean, unit variance (Box-Muller on two open draws).
    double gaussian() {
        const double u = openUnit();
        const double v = openUnit();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * v);
    }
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
        return items[index(items.size())];
    }

    // A generator for a part of the work, independent of how much the others drew.
    SeededRandom fork(uint64_t salt) const {
        return SeededRandom(state_ ^ (salt * 0xd1b54a32d192ed03ull));
    }

  private:
    uint64_t state_;
};

}  // namespace qbhost
