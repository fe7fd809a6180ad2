#pragma once

#include <cstdint>

// How the filter chooses its step in each bin, fixed at start.
enum class StepControl {
    // The step size mu, normalised per bin by the reference power estimate: the effect
    // module's arithmetic, exactly.
    Module,
    // For speech (robust_control.h): a floor under the normaliser, a step per bin from the
    // share of residual echo in the error, and a background filter that adapts with it while
    // a foreground filter makes the output.
    Robust,
};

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
    StepControl control = StepControl::Module;
    // Samples per second, for the robust control's time constants (which are in seconds); the
    // module control needs none.
    double sampleRate = 0.0;
};
