// Setting and reading the parameters by index: the effect's settings, shown by the panel, and
// the host's own stream format.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "../boundary/parameter_index.h"
#include "../dsp/power_of_two.h"
#include "../panel/step_size.h"
#include "plugin.h"
#include "plugin_ops.h"

namespace {

void announceChanged(PlugIn& plugIn, int32_t index) {
    hostRequest(&plugIn, HOST_PARAMETER_CHANGED, index, intptr_t{0});
}

StreamFormat currentStreamFormat(PlugIn& plugIn) {
    StreamFormat format;
    std::memset(&format, 0, sizeof format);
    hostRequest(&plugIn, HOST_GET_STREAM_FORMAT, 0, &format);
    return format;
}

// Values come through untyped pointers of any alignment.
template <typename T>
T readValue(const void* value) {
    T v;
    std::memcpy(&v, value, sizeof v);
    return v;
}

template <typename T>
void writeValue(void* result, const T& v) {
    std::memcpy(result, &v, sizeof v);
}

void setMu(PlugIn& plugIn, double requested) {
    // A NaN is no step size at all; the setting stays as it was.
    if (std::isnan(requested)) return;
    const double mu = boundStepSize(requested).value;
    plugIn.settings.stepSize.store(mu, std::memory_order_relaxed);
    plugIn.panel.ShowStepSize(mu);
    announceChanged(plugIn, PARAM_MU);
}

void setTapsOutput(PlugIn& plugIn, uint8_t on) {
    FilterSettings& settings = plugIn.settings;
    plugIn.panel.ShowTapsOutput(on != 0);
    if (on != 0) {
        const StreamFormat stream = currentStreamFormat(plugIn);
        PinFormat taps = impulseResponsePinFormat(stream.length);
        // The pin exists before the engine starts writing to it.
        plugIn.ops->setOutputCount(&plugIn, 2, &taps);
        settings.tapsOutput.store(1, std::memory_order_relaxed);
    } else {
        settings.tapsOutput.store(0, std::memory_order_relaxed);
        plugIn.ops->setOutputCount(&plugIn, 1, nullptr);
    }
    announceChanged(plugIn, PARAM_TAPS_OUTPUT);
}

// The new format's flags and lengths, read field by field: the caller's record is used no
// further than secondLength.
RequestedPinType readPinType(const void* value) {
    const auto* bytes = static_cast<const unsigned char*>(value);
    return {readValue<int32_t>(bytes + offsetof(StreamFormat, flags)),
            readValue<int32_t>(bytes + offsetof(StreamFormat, length)),
            readValue<int32_t>(bytes + offsetof(StreamFormat, secondLength))};
}

void setDelay(PlugIn& plugIn, int32_t delay) {
    // Not bounded here: a run takes the field's value at its start.
    plugIn.panel.ShowDelay(delay);
    announceChanged(plugIn, PARAM_DELAY);
}

void writeLengthText(PlugIn& plugIn, void* result) {
    const StreamFormat stream = currentStreamFormat(plugIn);
    char text[PARAM_TEXT_VALUE_BYTES] = {};
    if (testPowerOfTwo(stream.length).passes) {
        std::snprintf(text, sizeof text, "%d", static_cast<int>(stream.length));
    } else {
        std::snprintf(text, sizeof text, "%s", "Invalid Len");
    }
    // The whole buffer, so the text is terminated within it whatever it held before.
    std::memcpy(result, text, sizeof text);
}

}  // namespace

namespace plugin_ops {

void QB_STDCALL setParameter(LEEffect* self, int32_t index, const void* value, intptr_t) {
    PlugIn& plugIn = *PlugIn::from(self);
    // Every index but Reset carries a value; without one there is nothing to set.
    if (value == nullptr && index != PARAM_RESET) return;
    qbui::ModuleStateScope moduleState;
    switch (index) {
        case PARAM_MU:
            setMu(plugIn, readValue<double>(value));
            break;
        case PARAM_TAPS_OUTPUT:
            setTapsOutput(plugIn, readValue<uint8_t>(value));
            break;
        case PARAM_PIN_TYPE:
            plugIn.panel.ApplyPinType(readPinType(value));
            break;
        case PARAM_DELAY:
            setDelay(plugIn, readValue<int32_t>(value));
            break;
        case PARAM_RESET:
            plugIn.panel.OnResetClicked();
            break;
        case PARAM_LENGTH:  // follows the stream format; the host cannot set it
        default:
            break;
    }
}

int32_t QB_STDCALL getParameter(LEEffect* self, int32_t index, void* result) {
    PlugIn& plugIn = *PlugIn::from(self);
    if (result == nullptr) return 0;
    switch (index) {
        case PARAM_MU:
            writeValue(result, plugIn.settings.stepSize.load(std::memory_order_relaxed));
            break;
        case PARAM_TAPS_OUTPUT:
            writeValue(result, plugIn.settings.tapsOutput.load(std::memory_order_relaxed));
            break;
        case PARAM_PIN_TYPE:
            // The host writes its current format straight into the caller's record.
            hostRequest(&plugIn, HOST_GET_STREAM_FORMAT, 0, result);
            break;
        case PARAM_LENGTH:
            writeLengthText(plugIn, result);
            break;
        case PARAM_DELAY:
            writeValue(result, plugIn.settings.fieldDelay.load(std::memory_order_relaxed));
            break;
        default:  // Reset and unknown indices give nothing
            break;
    }
    return 0;
}

}  // namespace plugin_ops
