#pragma once

#include <cstdint>
#include <vector>

// A few blocks of a reference signal and of a desired signal that a short unknown filter made
// from it (plus noise), used in turn so that every benchmark adapts on the same data.
struct BenchSignals {
    static constexpr int kBlocks = 8;
    BenchSignals(int32_t n, uint32_t seed);

    const double* reference(int64_t block) const { return x[block % kBlocks].data(); }
    const double* desired(int64_t block) const { return d[block % kBlocks].data(); }

    std::vector<std::vector<double>> x, d;
};
