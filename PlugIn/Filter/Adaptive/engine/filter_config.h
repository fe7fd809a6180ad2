#pragma once

#include <cstdint>

// What AdaptiveFilter::start takes.
struct FilterConfig {
    // N: the number of taps, a power of two.
    int32_t length = 0;
    // B: the block length, the latency and the partition size, a power of two up to N; the
    // filter runs P = N / B partitions of B taps. 0 means N: one partition, the effect module's
    // filter.
    int32_t partition = 0;
    double stepSize = 0.0;
    // Blocks (of B samples) that filter before the first adaptation.
    int32_t adaptationDelay = 0;
};
