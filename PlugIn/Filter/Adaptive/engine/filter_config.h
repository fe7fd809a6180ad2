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
    int32_t blockLength = 0;  // N: the block length and the number of taps
    double stepSize = 0.0;
    int32_t adaptationDelay = 0;
    StepControl control = StepControl::Module;
    // Samples per second, for the robust control's time constants (which are in seconds); the
    // module control needs none.
    double sampleRate = 0.0;
};
