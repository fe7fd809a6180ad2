// The effect's parameters: the six the host learns with host request 27, setting and reading
// them by index (the effect's settings, shown by the panel, and the host's own stream format),
// and the settings the host keeps with its documents (10 bytes in three pieces: the step size
// as f64, the taps output byte and the power normalisation byte).
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "boundary/parameter_index.h"
#include "dsp/power_of_two.h"
#include "effect/plugin.h"
#include "effect/plugin_ops.h"
#include "engine/filter_limits.h"
#include "settings/step_size.h"

// The parameter table.

namespace {

// Every record crosses to the host in full, so each starts as zeros.
template <typename Record>
Record zeroed() {
    Record record;
    std::memset(&record, 0, sizeof record);
    return record;
}

void copyName(char (&field)[PARAM_NAME_BYTES], const char* text) {
    std::strncpy(field, text, sizeof field - 1);
}

ParamDescriptor describe(const char* name, uint8_t enabled, int32_t valueType, int32_t valueSize,
                         int32_t index, void* extension) {
    auto descriptor = zeroed<ParamDescriptor>();
    copyName(descriptor.name, name);
    descriptor.enabled = enabled;
    descriptor.valueType = valueType;
    descriptor.valueSize = valueSize;
    descriptor.index = index;
    descriptor.extension = extension;
    return descriptor;
}

ParamRange range(double maximum, double minimum) {
    auto record = zeroed<ParamRange>();
    record.kind = PARAM_EXT_RANGE;
    record.size = sizeof(ParamRange);
    record.rangeFlag = 1;
    record.maximum = maximum;
    record.minimum = minimum;
    return record;
}

void registerParameter(LEEffect* self, int32_t arg, const ParamDescriptor& descriptor) {
    hostRequest(self, HOST_REGISTER_PARAMETER, arg, &descriptor);
}

}  // namespace

namespace plugin_ops {

void QB_STDCALL registerParameters(LEEffect* self) {
    auto reset = zeroed<ParamCommand>();
    reset.kind = PARAM_EXT_COMMAND;
    reset.size = sizeof(ParamCommand);
    copyName(reset.label, "Reset");
    reset.commandValue = 100;
    registerParameter(self, 0, describe("Reset", 1, PARAM_TYPE_BYTE, 1, 5, &reset));

    ParamRange delayRange =
        range(double{filter_limits::kDelayMaximum}, double{filter_limits::kDelayMinimum});
    registerParameter(self, 1, describe("Delay Adapt.", 1, PARAM_TYPE_INT32, 4, 4, &delayRange));

    auto tapsLabels = zeroed<ParamLabels>();
    tapsLabels.kind = PARAM_EXT_LABELS;
    tapsLabels.size = sizeof(ParamLabels);
    copyName(tapsLabels.firstLabel, "Enable");
    copyName(tapsLabels.secondLabel, "Disable");
    registerParameter(self, 1, describe("Taps Output", 1, PARAM_TYPE_BYTE, 1, 1, &tapsLabels));

    // The host cannot set the filter length: it follows the stream format. The name is
    // registered as it stands, misspelt: hosts and their saved documents know it by it.
    registerParameter(
        self, 1, describe("Length Filetr", 0, PARAM_TYPE_TEXT, PARAM_TEXT_VALUE_BYTES, 3, nullptr));

    // Ten nines here; the host's own settings are bounded to nine (settings/step_size.h).
    ParamRange muRange =
        range(filter_limits::kModuleStepMaximum, filter_limits::kModuleStepMinimum);
    registerParameter(self, 1, describe("MU Value", 1, PARAM_TYPE_F64, 8, 0, &muRange));

    registerParameter(self, 0,
                      describe("Pin Type", 1, PARAM_TYPE_STREAM_FORMAT,
                               static_cast<int32_t>(sizeof(StreamFormat)), 2, nullptr));
}

}  // namespace plugin_ops

// Setting and reading parameters.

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

// The persistent state.

namespace {

template <typename T>
void loadPiece(PlugIn& plugIn, T& into) {
    // A request the host cannot fill delivers nothing and leaves the value as it was.
    hostRequest(&plugIn, HOST_LOAD_BYTES, static_cast<int32_t>(sizeof into), &into);
}

template <typename T>
void savePiece(PlugIn& plugIn, const T& from) {
    hostRequest(&plugIn, HOST_SAVE_BYTES, static_cast<int32_t>(sizeof from), &from);
}

}  // namespace

namespace plugin_ops {

void QB_STDCALL saveState(LEEffect* self) {
    PlugIn& plugIn = *PlugIn::from(self);
    const FilterSettings& settings = plugIn.settings;
    const double mu = settings.stepSize.load(std::memory_order_relaxed);
    const uint8_t tapsOutput = settings.tapsOutput.load(std::memory_order_relaxed);
    const uint8_t powerNorm = settings.powerNormalisation.load(std::memory_order_relaxed);
    savePiece(plugIn, mu);
    savePiece(plugIn, tapsOutput);
    savePiece(plugIn, powerNorm);
}

void QB_STDCALL loadState(LEEffect* self) {
    PlugIn& plugIn = *PlugIn::from(self);
    FilterSettings& settings = plugIn.settings;
    // Loaded into copies of the settings (the host writes raw bytes; the engine may read the
    // settings meanwhile), then stored whole.
    double mu = settings.stepSize.load(std::memory_order_relaxed);
    uint8_t tapsOutput = settings.tapsOutput.load(std::memory_order_relaxed);
    uint8_t powerNorm = settings.powerNormalisation.load(std::memory_order_relaxed);
    loadPiece(plugIn, mu);
    loadPiece(plugIn, tapsOutput);
    loadPiece(plugIn, powerNorm);

    // A damaged document must not make the filter diverge: an infinite or NaN step size is
    // not taken. Finite values are taken as saved.
    if (std::isfinite(mu)) settings.stepSize.store(mu, std::memory_order_relaxed);
    // The panel shows any non-zero byte as on, and the engine must agree with it.
    settings.tapsOutput.store(tapsOutput != 0 ? 1 : 0, std::memory_order_relaxed);
    settings.powerNormalisation.store(powerNorm != 0 ? 1 : 0, std::memory_order_relaxed);

    plugIn.panel.ShowLoadedSettings();
    hostRequest(&plugIn, HOST_PARAMETER_CHANGED, PARAM_LENGTH, intptr_t{0});
}

}  // namespace plugin_ops
