#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Signals of the partitioned filter's benchmarks from fixed seeds, made by the echo-scene builder
// (host/lib/echo_scene_builder.h) on std::mt19937's draws.
using Samples = std::vector<double>;

// Gaussian white noise of the given RMS level.
Samples whiteNoise(uint32_t seed, double level, size_t samples);

// A room's response of `taps` taps: a bulk delay of taps / 16, a direct sound of 0.8, then a
// noise tail decaying by 60 dB to the last tap.
Samples roomResponse(size_t taps, uint32_t seed);
