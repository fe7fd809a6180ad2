#pragma once

#include <cstdint>

#include "engine/adaptive_filter.h"
#include "plugins/spa_aec/aec_settings.h"

// The engine's filter as the echo canceller runs it: one block of `blockLength()` samples per
// call, the far end as the reference, the microphone as the desired signal, the error out.
// Everything that depends on how the engine is started lives here, so that the plugin and the
// tests that compare it with the engine offline start it the same way.
class EchoPathFilter {
  public:
    // Allocates for the settings at the stream's rate, all state zero; false when the engine
    // cannot run them or memory cannot be had.
    bool start(const AecSettings& settings, uint32_t rate);

    bool started() const { return filter_.started(); }
    int32_t blockLength() const { return filter_.blockLength(); }

    // One block; allocates nothing.
    void process(const double* farEnd, const double* mic, double* error) {
        filter_.process(farEnd, mic, error, nullptr);
    }

    uint64_t selfResets() const { return filter_.selfResets(); }

  private:
    AdaptiveFilter filter_;
};
