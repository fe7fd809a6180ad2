#include "bench/partition/partition_signals.h"

#include <cmath>
#include <random>

#include "host/lib/echo_scene_builder.h"

namespace {

// The benchmarks' unit Gaussian draws: std::mt19937 from the seed, the draws their published
// figures were measured on.
struct Draws {
    explicit Draws(uint32_t seed) : random(seed) {}
    double operator()() { return normal(random); }
    std::mt19937 random;
    std::normal_distribution<double> normal{0.0, 1.0};
};

}  // namespace

Samples whiteNoise(uint32_t seed, double level, size_t samples) {
    return qbhost::whiteNoise(samples, level, Draws(seed));
}

Samples roomResponse(size_t taps, uint32_t seed) {
    const size_t bulk = taps / 16;
    return qbhost::roomResponse(
        {.bulkDelay = bulk, .decaySamples = taps - bulk, .direct = 0.8, .tail = 0.3}, Draws(seed));
}
