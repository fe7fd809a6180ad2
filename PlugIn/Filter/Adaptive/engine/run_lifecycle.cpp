#include <cstring>
#include <limits>

#include "../effect/plugin.h"
#include "../effect/plugin_ops.h"
#include "run_panel.h"
#include "run_resources.h"

namespace {

constexpr int32_t PARAM_INDEX_DELAY = 4;

// Tells the host whether "Delay Adapt." can be changed: fixed while a run lasts.
void announceDelayEnabled(LEEffect* self, bool enabled) {
    ParamState state;
    std::memset(&state, 0, sizeof state);
    state.enabled = enabled ? 1 : 0;
    state.index = PARAM_INDEX_DELAY;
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
    run_panel::enableDelayField(p.panel, false);
    announceDelayEnabled(self, false);

    const int32_t delay = run_panel::readDelay(p.panel);
    p.adaptDelay = delay;
    p.adaptCountdown = delay;
    p.running = 1;
    p.mu.store(run_panel::readMu(p.panel), std::memory_order_relaxed);

    // 2N kept only where it fits; a length that does not leaves the run without arrays. A
    // negative 2N below the 32-bit range would otherwise wrap to a large positive length.
    const int64_t fftLength = 2 * streamBlockLength(self);
    p.fftLength = fftLength > 0 && fftLength <= std::numeric_limits<int32_t>::max()
                      ? static_cast<int32_t>(fftLength)
                      : 0;

    // A second Start without Stop would otherwise lose what the first one holds.
    releaseRunResources(p);
    // Without its arrays the run still exists, and every block is left unprocessed.
    acquireRunResources(p, p.fftLength);
}

void QB_STDCALL stop(LEEffect* self) {
    PlugIn& p = *PlugIn::from(self);
    p.running = 0;
    releaseRunResources(p);
    run_panel::enableDelayField(p.panel, true);
    announceDelayEnabled(self, true);
}

}  // namespace plugin_ops
