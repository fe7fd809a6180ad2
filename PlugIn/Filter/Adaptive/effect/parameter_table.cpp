// The six parameters the host learns with host request 27.
#include <cstring>

#include "../engine/filter_limits.h"
#include "plugin.h"
#include "plugin_ops.h"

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

    // Ten nines here; the host's own settings are bounded to nine (step_size.h).
    ParamRange muRange =
        range(filter_limits::kModuleStepMaximum, filter_limits::kModuleStepMinimum);
    registerParameter(self, 1, describe("MU Value", 1, PARAM_TYPE_F64, 8, 0, &muRange));

    registerParameter(self, 0,
                      describe("Pin Type", 1, PARAM_TYPE_STREAM_FORMAT,
                               static_cast<int32_t>(sizeof(StreamFormat)), 2, nullptr));
}

}  // namespace plugin_ops
