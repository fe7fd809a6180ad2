#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "filter_limits.h"
#include "module_loader.h"
#include "sample_types.h"

// What `run` streams through the module, as given on the command line.
struct RunOptions {
    std::string sourcePath;
    std::string targetPath;
    std::string errorPath;  // "-": standard output
    std::string tapsPath;   // empty: no taps
    int64_t blockLength = 1024;
    std::optional<double> mu;  // unset: the state's value or the default step size
    int64_t delay = filter_limits::kDefaultDelay;
    SampleChoice samples = SampleChoice::Play;
    int channel = 0;  // of both files, unless one of the two below is given
    std::optional<int> sourceChannel;
    std::optional<int> targetChannel;
    std::string statePath;
    std::string saveStatePath;
    std::string truthPath;     // a known response: misalignment per second
    std::string errorSubtype;  // pcm16, pcm24, float, double; empty: the target's
    std::string tail = "pad";  // the last partial block: pad (processed) or drop
    bool json = false;         // one JSON document on standard output instead of the report
    bool quiet = false;        // no report (errors and warnings still on stderr)
};

inline constexpr double kDefaultRunMu = filter_limits::kDefaultStepSize;

// Streams two recordings through the module block by block, writes the error (and the taps
// and the state), prints a report to `out` (to stderr when the error goes to standard output).
// Returns the exit status; a failure is one line on stderr and leaves no output file behind.
int runRunCommand(const qbhost::Module& module, const RunOptions& options, std::FILE* out);
