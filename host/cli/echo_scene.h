#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/lib/module_loader.h"

// One scene of the demo: what the loudspeaker plays (far end) and what the microphone hears
// (the echo of it through the room, plus whatever else is in the room), on the 16-bit grid.
struct EchoScene {
    std::string name;
    int sampleRate = 16000;
    std::vector<double> farEnd;    // the reference, input pin 0
    std::vector<double> mic;       // the desired signal, input pin 1
    std::vector<double> response;  // the true echo path
    size_t doubleTalkBegin = 0;    // samples where a near-end talker speaks, if any
    size_t doubleTalkEnd = 0;

    // The truth of the speech scenes (empty in the demo's): what the microphone signal is the
    // 16-bit rounding of, echo + nearEnd + noise, each alone.
    std::vector<double> echo;
    std::vector<double> nearEnd;
    std::vector<double> noise;
    // Where the echo path changes, if it does: from this sample on, the echo is the far end
    // through responseAfterChange.
    size_t pathChange = 0;
    std::vector<double> responseAfterChange;
    int32_t taps = 0;             // the filter length the scene is made for
    bool identification = false;  // white noise at the far end rather than speech

    // The path in force at the end of the scene.
    const std::vector<double>& finalResponse() const {
        return responseAfterChange.empty() ? response : responseAfterChange;
    }
};

// An echo canceller's output for a scene.
struct CancellerResult {
    std::vector<double> error;  // what it leaves of the microphone signal
    double nanosecondsPerSample = 0.0;
};

struct ModuleResult : CancellerResult {
    std::vector<double> misalignmentDb;  // of the taps against the true response, per block
    std::vector<double> taps;            // after the last block
    double mu = 0.0;                     // the step size the effect reports for the run
};

// Streams the scene through the module as a host does (Play Buffer of f64, one block of
// `blockLength` samples per Process); false and a reason in *error when it cannot.
bool runModuleOnScene(const qbhost::Module& module, const EchoScene& scene, int32_t blockLength,
                      double mu, ModuleResult* result, std::string* error);

// The error for a block that the module left unprocessed (numbered from 1).
std::string unprocessedBlockMessage(size_t block, int32_t blockLength);
