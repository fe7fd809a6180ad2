#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "engine/filter_limits.h"
#include "host/cli/recording_options.h"
#include "host/cli/sample_types.h"
#include "host/lib/module_loader.h"

// What `run` streams through the module, as given on the command line: the recordings and
// outputs every such command has, and the module's block, step size, sample type and state.
struct RunOptions : RecordingOptions {
    int64_t blockLength = 1024;
    std::optional<double> mu;  // unset: the state's value or the default step size
    int64_t delay = filter_limits::kDefaultDelay;
    SampleChoice samples = SampleChoice::Play;
    std::string statePath;
    std::string saveStatePath;
};

inline constexpr double kDefaultRunMu = filter_limits::kDefaultStepSize;

// Streams two recordings through the module block by block, writes the error (and the taps
// and the state), prints a report to `out` (to stderr when the error goes to standard output).
// Returns the exit status; a failure is one line on stderr and leaves no output file behind.
int runRunCommand(const qbhost::Module& module, const RunOptions& options, std::FILE* out);
