/*
 * Creates an effect through a module, gives typed access to its parameters and lays out the pin
 * records for one block of processing. The client takes ownership of the raw effect and destroys
 * it in its destructor, while it holds the host model only by reference, so the model has to
 * outlive the client. A block is prepared with BlockPins::set and then handed to the effect
 * through processWith.
 */
#include "host/lib/effect_client.h"

#include <cstring>

namespace qbhost {

std::unique_ptr<EffectClient> EffectClient::create(const Module& module, HostModel& host,
                                                   int32_t hostValueB) {
    // The model's id travels with the effect, and the shared callback later uses it to find this
    // model again.
    LEEffect* effect = module.loadEffect()(HostModel::callback(), host.id(), hostValueB);
    if (effect == nullptr) return nullptr;
    return std::unique_ptr<EffectClient>(new EffectClient(effect, host));
}

EffectClient::~EffectClient() {
    ops().destroy(effect_, 1);
}

double EffectClient::getMu() const {
    // Preset because getParameter's return value is ignored: an effect that writes nothing yields
    // 0.0.
    double mu = 0.0;
    getParameter(PARAM_MU, &mu);
    return mu;
}

void EffectClient::setTapsOutput(bool on) const {
    const uint8_t value = on ? 1 : 0;
    setParameter(PARAM_TAPS_OUTPUT, &value);
}

int32_t EffectClient::getDelay() const {
    int32_t delay = 0;
    getParameter(PARAM_DELAY, &delay);
    return delay;
}

// The pointer arrays refer to this object's own records, which is why copying is deleted: a copy
// would point into the original.
BlockPins::BlockPins() {
    for (size_t i = 0; i < 2; ++i) {
        inputs[i] = &inputRecords[i];
        outputs[i] = &outputRecords[i];
    }
}

void BlockPins::set(int32_t flags, int32_t length, void* source, void* target, void* error,
                    void* taps) {
    for (auto* record : {&inputRecords[0], &inputRecords[1], &outputRecords[0]}) {
        *record = StreamFormat{};
        record->flags = flags;
        record->length = length;
        record->secondLength = length;
        record->streamFlag = (flags & FMT_PLAY_BUFFER) != 0 ? 1 : 0;
    }
    // The taps pin keeps its own format whatever flags the caller passes; only the length is
    // shared with the other three records.
    outputRecords[1] = StreamFormat{};
    outputRecords[1].flags = FMT_VECTOR | FMT_DOUBLE64;
    outputRecords[1].length = length;
    outputRecords[1].secondLength = length;
    inputRecords[0].data = source;
    inputRecords[1].data = target;
    outputRecords[0].data = error;
    outputRecords[1].data = taps;
}

ModuleInfo queryModuleInfo(const Module& module) {
    ModuleInfo result{};
    module.getInfoEffect()(result.name, &result.kind, &result.info);
    // Ends the text at the last of the 13 bytes, even if the module filled them all.
    result.name[12] = '\0';
    return result;
}

}  // namespace qbhost
