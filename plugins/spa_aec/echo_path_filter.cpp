#include "plugins/spa_aec/echo_path_filter.h"

bool EchoPathFilter::start(const AecSettings& settings, uint32_t rate) {
    // The engine's partitioned filter: `length` taps in blocks of the partition, adapting from
    // the first block, its time constants at the stream's rate.
    FilterConfig config;
    config.length = settings.length;
    config.partition = settings.partition;
    config.stepSize = settings.mu;
    config.adaptationDelay = 0;
    config.control = settings.control;
    config.sampleRate = static_cast<double>(rate);
    return filter_.start(config);
}
