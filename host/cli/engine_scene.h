#pragma once

#include <cstdint>

#include "engine/filter_config.h"
#include "host/cli/echo_scene.h"

// The engine's filter run directly on a scene (not through the module): blocks of the scene's
// filter length, samples as they stand, adaptation delay 0.
struct EngineResult : CancellerResult {
    std::vector<double> taps;            // after the last block
    std::vector<double> misalignmentDb;  // after each block, when asked for
    uint64_t selfResets = 0;
    uint64_t backgroundResets = 0;
};

// `taps` taps in blocks of `block` samples (0: one block of all the taps). With `misalignment`,
// the taps after each block are measured against the scene's response.
EngineResult runEngineOnScene(const EchoScene& scene, int32_t taps, int32_t block, double mu,
                              StepControl control, bool misalignment = false);
