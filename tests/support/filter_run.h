#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Whole signals through the engine class block by block, as the effect hands them over.

struct FilterRunSettings {
    int32_t n = 1024;
    double mu = 0.3;  // the host program's and the demo's step size
    int32_t delay = 0;
    bool rules = true;
    std::vector<int> resetBlocks;  // blocks (from 0) processed as requested reset blocks
};

// N taps at mu, rules on, delay 0.
FilterRunSettings settingsFor(int32_t n, double mu = 0.3, bool rules = true);

struct FilterRun {
    std::vector<double> error;       // every block's error, end to end
    std::vector<double> finalTaps;   // after the last block
    std::vector<uint64_t> resetsAt;  // selfResets() after each block
    bool tapsFinite = true;          // every block's taps output
    uint64_t selfResets() const { return resetsAt.empty() ? 0 : resetsAt.back(); }
};

// x and d of equal length, a whole number of blocks. With everyBlockTaps the taps output of
// every block is taken (and checked for finiteness), otherwise only the final taps.
FilterRun runFilter(const FilterRunSettings& settings, const std::vector<double>& x,
                    const std::vector<double>& d, bool everyBlockTaps = false);

// Signals for the runs, at 16 kHz.
std::vector<double> tone(double hertz, double level, size_t samples);
std::vector<double> squareWave(int32_t period, double level, size_t samples);
std::vector<double> whiteNoise(uint32_t seed, double level, size_t samples);
// A short echo path: a bulk delay of 96 samples, a direct sound and two reflections.
std::vector<double> echoOf(const std::vector<double>& x);

// 10 log10 of the mean square of signal[begin, end).
double powerDb(const std::vector<double>& signal, size_t begin, size_t end);
