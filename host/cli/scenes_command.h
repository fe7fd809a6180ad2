#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "engine/filter_limits.h"

// `quenbar-host scenes`: the speech scenes (speech_scenes.h) through the engine's filter and
// through Speex DSP's linear echo canceller side by side, at one step size and each scene's own
// filter length, with the figures measured from each scene's truth.
struct ScenesOptions {
    double mu = filter_limits::kDefaultStepSize;
    int32_t block = 0;  // the engine's block (partition) length; 0: each scene's filter length
    std::vector<std::string> only;  // scene names; empty: all
    std::string writeFolder;        // where each scene's signals and truth go as WAV files
    bool json = false;
};

int runScenesCommand(const ScenesOptions& options, std::FILE* out);
