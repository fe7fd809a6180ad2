#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "filter_limits.h"
#include "recording_options.h"

// What `cancel` runs the engine's filter with, as given on the command line: the recordings and
// outputs every such command has, and the filter's length, step size, delay and step control.
struct CancelOptions : RecordingOptions {
    int64_t length = 1024;  // taps, and the block the filter runs
    double mu = filter_limits::kDefaultStepSize;
    int64_t delay = filter_limits::kDefaultDelay;
    std::string control = filter_limits::kStepControlRobust;  // or kStepControlModule
};

// The engine's adaptive filter run on two recordings, with no module loaded: the same files,
// checks, outputs and report as `run`. Returns the exit status; a failure is one line on stderr
// and leaves no output file behind.
int runCancelCommand(const CancelOptions& options, std::FILE* out);
