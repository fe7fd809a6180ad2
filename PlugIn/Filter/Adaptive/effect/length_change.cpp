#include <cstring>

#include "../boundary/parameter_index.h"
#include "plugin.h"
#include "plugin_ops.h"

namespace {

constexpr int32_t SELECTOR_STREAM_LENGTH = 1;
constexpr int32_t OUTPUT_PIN_TAPS = 1;

}  // namespace

namespace plugin_ops {

// A new play-buffer length: the panel shows its order and the host learns the taps pin again.
// The run keeps the block length it started with.
void QB_STDCALL onLengthChange(LEEffect* self, int32_t length, int32_t selector) {
    if (selector != SELECTOR_STREAM_LENGTH) return;
    PlugIn& p = *PlugIn::from(self);

    StreamFormat format;
    std::memset(&format, 0, sizeof format);
    hostRequest(self, HOST_GET_STREAM_FORMAT, 0, &format);
    if ((format.flags & FMT_PLAY_BUFFER) == 0 || length <= 0) return;

    p.panel.ShowLengthOrder(length);

    if (p.settings.tapsOutput.load(std::memory_order_relaxed) == 1) {
        PinFormat taps = impulseResponsePinFormat(format.length);
        hostRequest(self, HOST_SET_OUTPUT_FORMAT, OUTPUT_PIN_TAPS, &taps);
    }
    hostRequest(self, HOST_PARAMETER_CHANGED, PARAM_LENGTH, intptr_t{0});
}

}  // namespace plugin_ops
