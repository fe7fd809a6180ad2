#include <cstring>

#include "../boundary/parameter_index.h"
#include "../engine/filter_limits.h"
#include "plugin.h"
#include "plugin_ops.h"

namespace {

// Tells the host whether "Delay Adapt." can be changed: fixed while a run lasts.
void announceDelayEnabled(LEEffect* self, bool enabled) {
    ParamState state;
    std::memset(&state, 0, sizeof state);
    state.enabled = enabled ? 1 : 0;
    state.index = PARAM_DELAY;
    hostRequest(self, HOST_SET_PARAMETER_STATE, 2, &state);
}

// The block length of the current input stream: the record's length, or the host's block
// length for a play buffer.
int64_t streamBlockLength(LEEffect* self) {
    StreamFormat format;
    std::memset(&format, 0, sizeof format);
    hostRequest(self, HOST_GET_STREAM_FORMAT, 0, &format);
    if ((format.flags & FMT_PLAY_BUFFER) != 0) {
        return hostRequest(self, HOST_GET_BLOCK_LENGTH, 0, 1);
    }
    return format.length;
}

}  // namespace

namespace plugin_ops {

void QB_STDCALL start(LEEffect* self) {
    PlugIn& p = *PlugIn::from(self);
    p.panel.EnableDelayField(false);
    announceDelayEnabled(self, false);

    // What the panel's fields hold, committed or not.
    const int32_t delay = p.settings.fieldDelay.load(std::memory_order_relaxed);
    p.running = 1;
    const double mu = p.settings.fieldStepSize.load(std::memory_order_relaxed);
    p.settings.stepSize.store(mu, std::memory_order_relaxed);

    // N kept only where its 2N fits; a length that does not leaves the run without arrays.
    const int64_t blockLength = streamBlockLength(self);
    static_assert(filter_limits::kMaxBlockLength == AdaptiveFilter::kMaxBlockLength);
    const int32_t n = blockLength > 0 && blockLength <= filter_limits::kMaxBlockLength
                          ? static_cast<int32_t>(blockLength)
                          : 0;

    // A second Start without Stop releases what the first one holds. Without its arrays the
    // run still exists, and every block is left unprocessed.
    p.staging.release();
    if (p.filter.start(n, mu, delay) && !p.staging.allocate(n)) p.filter.stop();
}

void QB_STDCALL stop(LEEffect* self) {
    PlugIn& p = *PlugIn::from(self);
    p.running = 0;
    p.filter.stop();
    p.staging.release();
    p.panel.EnableDelayField(true);
    announceDelayEnabled(self, true);
}

}  // namespace plugin_ops
