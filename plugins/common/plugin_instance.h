#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/filter_limits.h"
#include "plugins/common/plugin_catalogue.h"
#include "plugins/common/streaming_filter.h"

// One plugin instance as both plugin interfaces see it: seven ports connected by index, an
// activation that starts a fresh stream, and runs of any number of frames. Port memory is read
// and written only inside run: hosts connect ports after activation (lilv connects them to
// null, activates, then connects the real buffers) and may free what they connected before.
// The ports, in order:
enum PluginPort : uint32_t {
    kPortSource = 0,    // audio in, the far end (the filter's reference)
    kPortTarget = 1,    // audio in, the microphone (the desired signal)
    kPortError = 2,     // audio out, the microphone with the echo removed, one block late
    kPortStepSize = 3,  // control in, the engine's range 0 ... 1 (filter_limits.h)
    kPortDelay = 4,     // control in, blocks before the first adaptation, integer 0 ... 10
    kPortReset = 5,     // control in, toggle: turning it on resets the filter once
    kPortLatency = 6,   // control out, the block: N, or the echo cancellers' partition
    kPortCount = 7,
};

class PluginInstance {
  public:
    // Allocates everything the instance will ever use, the filter as the design gives it at the
    // host's sample rate (the robust control's time constants); null when memory cannot be had
    // or the design is not one the filter runs.
    static PluginInstance* create(const PluginDesign& design, double sampleRate);

    void connect(uint32_t port, float* data);
    // A fresh stream begins with the next run, which takes the Delay port's value then.
    void activate();
    // Reads the control ports (after an activation the Delay port too, starting the fresh
    // stream without allocating), runs frames samples through the filter, writes the latency.
    void run(size_t frames);

    const StreamingFilter& filter() const { return filter_; }

  private:
    PluginInstance() = default;

    StreamingFilter filter_;
    float* ports_[kPortCount] = {};
    bool resetWasOn_ = false;
    bool startPending_ = true;  // the next run begins a fresh stream
};
