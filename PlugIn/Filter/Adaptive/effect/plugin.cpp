// The effect object: its construction, name, pins and panel window, and its table of
// operations, every slot entered through the boundary's guard.
#include "effect/plugin.h"

#include <cstring>
#include <new>

#include "boundary/slot_guard.h"
#include "effect/plugin_ops.h"
#include "ui/module_state.h"

void copyEffectName(char* name) {
    std::strncpy(name, EFFECT_NAME, EFFECT_NAME_BYTES);
}

PlugIn::PlugIn(HostCallback hostCallback, int32_t valueA, int32_t valueB) {
    initLEEffect(this, &kPlugInOps, hostCallback, valueA, valueB);
    // The fields hold their initial values (member initialisers) before the panel is linked
    // and its window created, so the panel's first host requests already see them.
    panel.m_subject = {this, &settings, [](LEEffect* effect) { from(effect)->requestReset(); }};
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

// The panel window the host shows or embeds.
HWND QB_STDCALL getPanelWindow(LEEffect* self) {
    qbui::ModuleStateScope moduleState;
    return PlugIn::from(self)->panel.GetSafeHwnd();
}

}  // namespace plugin_ops

// Every slot is entered through the boundary's guard: the safe results and the pointers each
// slot requires are those stated beside the slot in le_effect.h.
namespace {
using slot_guard::Arg;
constexpr Arg kAny = Arg::Any;
constexpr Arg kRequired = Arg::Required;
}  // namespace

const LEEffectOps kPlugInOps = {
    .destroy = guardedDestructor<plugin_ops::destroy>,
    .getName = guardedSlot<plugin_ops::getName, kNoResult, kRequired>,
    .start = guardedSlot<plugin_ops::start, kNoResult>,
    .process = guardedSlot<plugin_ops::process, int32_t{1}, kRequired, kAny, kAny>,
    .stop = guardedSlot<plugin_ops::stop, kNoResult>,
    .getPinName = guardedSlot<plugin_ops::getPinName, uint8_t{1}, kAny, kAny, kRequired>,
    .getInputCount = guardedSlot<le_default::getInputCount, int32_t{0}>,
    .getOutputCount = guardedSlot<le_default::getOutputCount, int32_t{0}>,
    .setInputCount = guardedSlot<plugin_ops::setInputCount, int32_t{0}>,
    .setOutputCount = guardedSlot<le_default::setOutputCount, int32_t{0}>,
    .setParameter = guardedSlot<plugin_ops::setParameter, kNoResult>,
    .getParameter = guardedSlot<plugin_ops::getParameter, int32_t{0}, kAny, kRequired>,
    .getPinFormat = guardedSlot<plugin_ops::getPinFormat, int32_t{-1}, kAny, kAny, kRequired>,
    .getPanelWindow = guardedSlot<plugin_ops::getPanelWindow, nullptr>,
    .reserved14 = guardedSlot<le_default::reserved14, int32_t{0}>,
    .reserved15 = guardedSlot<le_default::reserved15, int32_t{1}>,
    .reserved16 = guardedSlot<le_default::reserved16, int32_t{1}>,
    .saveState = guardedSlot<plugin_ops::saveState, kNoResult>,
    .loadState = guardedSlot<plugin_ops::loadState, kNoResult>,
    .reserved19 = guardedSlot<le_default::reserved19, kNoResult>,
    .onLengthChange = guardedSlot<plugin_ops::onLengthChange, kNoResult>,
    .reserved21 = guardedSlot<le_default::reserved21, kNoResult>,
    .reserved22 = guardedSlot<le_default::reserved22, int32_t{0}>,
    .reserved23 = guardedSlot<le_default::reserved23, int32_t{0}>,
    .reserved24 = guardedSlot<le_default::reserved24, int32_t{0}>,
    .registerParameters = guardedSlot<plugin_ops::registerParameters, kNoResult>,
};
