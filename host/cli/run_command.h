#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "module_loader.h"
#include "sample_types.h"

// What `run` streams through the module, as given on the command line.
struct RunOptions {
    std::string sourcePath;
    std::string targetPath;
    std::string errorPath;
    std::string tapsPath;  // empty: no taps
    int32_t blockLength = 1024;
    std::optional<double> mu;  // unset: the state's value or the default step size
    int32_t delay = 0;
    SampleChoice samples = SampleChoice::Play;
    int channel = 0;
    std::string statePath;
    std::string saveStatePath;
};

inline constexpr double kDefaultRunMu = 0.3;

// Streams two recordings through the module block by block, writes the error (and the taps),
// prints a summary to `out`. Returns the exit status; a failure is one line on stderr.
int runRunCommand(const qbhost::Module& module, const RunOptions& options, std::FILE* out);
