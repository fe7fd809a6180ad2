#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "host/cli/echo_scene.h"
#include "host/cli/engine_scene.h"

// A scene as run by the module, by the engine's filter with the robust step control (what
// `cancel` runs) and, where the build has it, by the peer.
struct SceneRun {
    EchoScene scene;
    std::string description;
    ModuleResult module;
    EngineResult robust;
    std::optional<CancellerResult> peer;
};

// One system of a scene's tables: its name in headers ("module"), its error and, where it has
// taps, their misalignment after each block and its taps after the last.
struct SceneSystem {
    const char* name;
    const CancellerResult* result;
    const std::vector<double>* misalignmentDb;  // null: no taps to measure
    const std::vector<double>* taps;
};
// The module, robust, then the peer when there is one.
std::vector<SceneSystem> sceneSystems(const SceneRun& run);

// ERLE of an error signal against the scene's microphone signal, in windows of `window` samples;
// none for a window where the microphone is silent (see isSilent).
std::vector<std::optional<double>> erleCurve(const EchoScene& scene,
                                             const std::vector<double>& error, size_t window);

// A stretch of a speech scene whose microphone signal lies 30 dB or more below the scene's mean
// power: a pause, where an ERLE measures only the noise floor. Noise scenes are never silent.
bool isSilent(const EchoScene& scene, size_t begin, size_t end);
std::optional<double> erleOverall(const std::vector<double>& mic, const std::vector<double>& error,
                                  size_t begin, size_t end);

// The demo's tables, as aligned text or as CSV sections ("# name" and a header line).
void printSceneTables(std::FILE* out, const SceneRun& run, int32_t blockLength, double mu,
                      bool csv);
