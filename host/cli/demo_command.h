#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/filter_limits.h"
#include "host/lib/module_loader.h"

// The step size of the demo: fast and stable for the module's per-bin normalisation.
inline constexpr double kDemoMu = filter_limits::kDefaultStepSize;
inline constexpr int32_t kDemoBlockLength = 1024;

struct DemoOptions {
    std::string scene = "all";  // identify, speech or all
    bool csv = false;           // tables as CSV instead of aligned text
    std::string picture = "demo.png";
    bool drawPicture = true;
    double mu = kDemoMu;
    int32_t blockLength = kDemoBlockLength;
    std::string voiceFolder;  // the speech scene's recordings
};

// Whether this build has the speech scene, the peer and the picture (they need libsndfile,
// Speex DSP and gnuplot, which the native build has).
bool demoHasSoundLibraries();

// Runs the demo's scenes through the module (and the peer), prints the tables to `out` and
// draws the picture. Returns the exit status; a failure is one line on stderr.
int runDemoCommand(const qbhost::Module& module, const DemoOptions& options, std::FILE* out);
