// Setting and reading the parameters by index. Several of them live in the panel's controls or
// in the host's stream format rather than in the effect's fields.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "../boundary/parameter_index.h"
#include "../dsp/power_of_two.h"
#include "plugin.h"
#include "plugin_ops.h"
#include "run_panel.h"
#include "step_size.h"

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
    plugIn.mu.store(mu, std::memory_order_relaxed);
    showStepSize(plugIn.panel.m_edMu, mu);
    announceChanged(plugIn, PARAM_MU);
}

void setTapsOutput(PlugIn& plugIn, uint8_t on) {
    PropDialog& panel = plugIn.panel;
    if (on != 0) {
        panel.m_chkTapsOutput.SetCheck(BST_CHECKED);
        const StreamFormat stream = currentStreamFormat(plugIn);
        PinFormat taps = impulseResponsePinFormat(stream.length);
        // The pin exists before the engine starts writing to it.
        plugIn.ops->setOutputCount(&plugIn, 2, &taps);
        plugIn.tapsOutput.store(1, std::memory_order_relaxed);
    } else {
        panel.m_chkTapsOutput.SetCheck(BST_UNCHECKED);
        plugIn.tapsOutput.store(0, std::memory_order_relaxed);
        plugIn.ops->setOutputCount(&plugIn, 1, nullptr);
    }
    announceChanged(plugIn, PARAM_TAPS_OUTPUT);
}

// The new format's flags and lengths, read field by field: the caller's record is used no
// further than secondLength.
struct RequestedPinType {
    int32_t flags;
    int32_t length;
    int32_t secondLength;
};

RequestedPinType readPinType(const void* value) {
    const auto* bytes = static_cast<const unsigned char*>(value);
    return {readValue<int32_t>(bytes + offsetof(StreamFormat, flags)),
            readValue<int32_t>(bytes + offsetof(StreamFormat, length)),
            readValue<int32_t>(bytes + offsetof(StreamFormat, secondLength))};
}

void setPinType(PlugIn& plugIn, const RequestedPinType& requested) {
    const StreamFormat current = currentStreamFormat(plugIn);
    if (requested.flags == current.flags && requested.secondLength == current.secondLength) return;
    PropDialog& panel = plugIn.panel;
    PropDialog::SelectItemByFlags(panel.m_cbPinKind, requested.flags, FMT_PIN_KIND_MASK);
    if ((requested.flags & FMT_PLAY_BUFFER) == 0) {
        PropDialog::SelectItemByFlags(panel.m_cbSampleType, requested.flags,
                                      FMT_PANEL_SAMPLE_TYPE_MASK);
        if ((requested.flags & FMT_KEEP_LENGTH) == 0) {
            char text[32] = {};
            std::snprintf(text, sizeof text, "%d", static_cast<int>(requested.length));
            panel.m_edLength.SetValueText(text);
        }
    }
    panel.ApplyPinSettings();
}

void setDelay(PlugIn& plugIn, int32_t delay) {
    // Not bounded here: a run takes the field's text at its start.
    char text[32] = {};
    std::snprintf(text, sizeof text, "%d", static_cast<int>(delay));
    plugIn.panel.m_edDelay.SetValueText(text);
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
            setPinType(plugIn, readPinType(value));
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
            writeValue(result, plugIn.mu.load(std::memory_order_relaxed));
            break;
        case PARAM_TAPS_OUTPUT:
            writeValue(result, plugIn.tapsOutput.load(std::memory_order_relaxed));
            break;
        case PARAM_PIN_TYPE:
            // The host writes its current format straight into the caller's record.
            hostRequest(&plugIn, HOST_GET_STREAM_FORMAT, 0, result);
            break;
        case PARAM_LENGTH:
            writeLengthText(plugIn, result);
            break;
        case PARAM_DELAY:
            writeValue(result, run_panel::readDelay(plugIn.panel));
            break;
        default:  // Reset and unknown indices give nothing
            break;
    }
    return 0;
}

}  // namespace plugin_ops
