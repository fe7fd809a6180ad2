#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/filter_limits.h"
#include "host/cli/recording_options.h"

// What `cancel` runs the engine's filter with, as given on the command line: the recordings and
// outputs every such command has, and the filter's length, partition, step size, delay and step
// control.
struct CancelOptions : RecordingOptions {
    int64_t length = 1024;  // taps
    int64_t partition = 0;  // the block the filter runs and its latency; 0: the length
    double mu = filter_limits::kDefaultStepSize;
    int64_t delay = filter_limits::kDefaultDelay;
    std::string control = filter_limits::kStepControlRobust;  // or kStepControlModule
};

// The engine's adaptive filter run on two recordings, with no module loaded: the same files,
// checks, outputs and report as `run`. Returns the exit status; a failure is one line on stderr
// and leaves no output file behind.
int runCancelCommand(const CancelOptions& options, std::FILE* out);

// The block the filter runs: the partition, or the length when none is given.
inline int64_t blockOf(const CancelOptions& options) {
    return options.partition == 0 ? options.length : options.partition;
}
