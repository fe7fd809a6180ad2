#include "plugin.h"

#include <cstring>
#include <new>

#include "effect_identity.h"
#include "plugin_ops.h"
#include "reset_request.h"

void copyEffectName(char* name) {
    std::strncpy(name, EFFECT_NAME, EFFECT_NAME_BYTES);
}

PlugIn::PlugIn(HostCallback hostCallback, int32_t valueA, int32_t valueB) {
    initLEEffect(this, &kPlugInOps, hostCallback, valueA, valueB);
    // The fields hold their initial values (member initialisers) before the panel is linked
    // and its window created, so the panel's first host requests already see them.
    panel.m_subject = {this, &settings, [](LEEffect* effect) { requestReset(*from(effect)); }};
    // Last: the panel's initialisation reads the fields and asks the host through callback.
    // Without a window the effect works on.
    panel.CreatePanel();
}

PlugIn::~PlugIn() = default;

namespace {

constexpr int32_t PIN_INPUT = 0;
constexpr int32_t PIN_OUTPUT = 1;

int32_t askBlockLength(LEEffect* self) {
    return hostRequest(self, HOST_GET_BLOCK_LENGTH, 0, 1);
}

void describePin(PinFormat* format, int32_t flags, uint8_t streamFlag, int32_t length) {
    format->flags = flags;
    format->streamFlag = streamFlag;
    format->length = length;
    format->secondLength = length;
}

}  // namespace

namespace plugin_ops {

void QB_THISCALL destroy(LEEffect* self, uint32_t flags) {
    PlugIn* plugIn = PlugIn::from(self);
    // A run still going ends here: its filter releases what it holds.
    plugIn->~PlugIn();
    if ((flags & 1u) != 0) ::operator delete(static_cast<void*>(plugIn));
}

void QB_STDCALL getName(LEEffect*, char* name) {
    copyEffectName(name);
}

uint8_t QB_STDCALL getPinName(LEEffect*, int32_t index, int32_t direction, char* text) {
    static constexpr const char* kNames[2][2] = {{"Source", "Target"}, {"Error", "IR"}};
    if ((direction == PIN_INPUT || direction == PIN_OUTPUT) && (index == 0 || index == 1)) {
        std::strcpy(text, kNames[direction][index]);
    }
    return 1;
}

int32_t QB_STDCALL getPinFormat(LEEffect* self, int32_t index, int32_t direction,
                                PinFormat* format) {
    if (direction == PIN_INPUT) {
        describePin(format, FMT_PLAY_BUFFER, 1, askBlockLength(self));
        return 0;
    }
    if (direction == PIN_OUTPUT) {
        if (index == 0) {
            describePin(format, FMT_PLAY_BUFFER, 1, askBlockLength(self));
        } else {
            describePin(format, FMT_VECTOR | FMT_DOUBLE64, 0, askBlockLength(self));
        }
        return 1;
    }
    return -1;
}

int32_t QB_STDCALL setInputCount(LEEffect* self, int32_t, PinFormat*) {
    return self->ops->getInputCount(self);
}

}  // namespace plugin_ops
