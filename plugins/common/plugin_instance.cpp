/*
 * Adapts the streaming filter to hosts that connect ports by index and then call run. The filter
 * is allocated in create; activate only raises a flag that the next run acts on, when the ports
 * hold their real buffers. Each run applies the controls first, then filters the audio and reports
 * the latency.
 */
#include "plugins/common/plugin_instance.h"

#include <algorithm>
#include <cmath>
#include <new>

PluginInstance* PluginInstance::create(const PluginDesign& design, double sampleRate) {
    PluginInstance* instance = nullptr;
    try {
        // A failed new becomes null here, because the callers are C callbacks that an exception
        // must not leave.
        instance = new PluginInstance;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    FilterConfig config;
    config.length = design.length;
    config.partition = design.partition;
    config.stepSize = filter_limits::kDefaultStepSize;
    config.adaptationDelay = filter_limits::kDefaultDelay;
    config.control = design.control;
    config.sampleRate = sampleRate;
    if (!instance->filter_.allocate(config)) {
        delete instance;
        return nullptr;
    }
    return instance;
}

void PluginInstance::connect(uint32_t port, float* data) {
    if (port < kPortCount) ports_[port] = data;
}

void PluginInstance::activate() {
    startPending_ = true;
}

void PluginInstance::run(size_t frames) {
    if (startPending_) {
        int32_t delay = filter_limits::kDefaultDelay;
        if (const float* port = ports_[kPortDelay]; port != nullptr && std::isfinite(*port)) {
            // Clamping before the cast keeps a huge port value from overflowing int32_t: 2.6 gives
            // 3, and 40 gives 10.
            const double rounded = std::nearbyint(static_cast<double>(*port));
            delay = static_cast<int32_t>(std::clamp(rounded, double{filter_limits::kDelayMinimum},
                                                    double{filter_limits::kDelayMaximum}));
        }
        filter_.restart(delay);
        resetWasOn_ = false;
        startPending_ = false;
    }
    // An unconnected or non-finite port leaves the step size as it was.
    if (const float* port = ports_[kPortStepSize]; port != nullptr && std::isfinite(*port)) {
        filter_.setStepSize(std::clamp(static_cast<double>(*port),
                                       filter_limits::kEngineStepMinimum,
                                       filter_limits::kEngineStepMaximum));
    }
    if (const float* port = ports_[kPortReset]; port != nullptr) {
        const bool on = *port > 0.0f;
        // Only the change from off to on asks for a reset, so a port held at 1 over many runs
        // resets once.
        if (on && !resetWasOn_) filter_.requestReset();
        resetWasOn_ = on;
    }
    const float* source = ports_[kPortSource];
    const float* target = ports_[kPortTarget];
    float* error = ports_[kPortError];
    if (source != nullptr && target != nullptr && error != nullptr) {
        filter_.process(source, target, error, frames);
    }
    if (float* latency = ports_[kPortLatency]) *latency = static_cast<float>(filter_.latency());
}
