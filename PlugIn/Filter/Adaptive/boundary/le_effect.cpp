/*
 * Supplies the behaviour of an effect that adds nothing of its own, and the single path by which
 * requests reach the host. initLEEffect must fill an object before its slots are used, since it
 * sets both the operation table and the callback. The pin count slots then go through hostRequest
 * to that callback, while the remaining slots do nothing or return a constant. Tables that
 * override only some operations can take the rest from here.
 */
#include "boundary/le_effect.h"

#include <new>

// A null effect or callback yields 0, which a caller cannot tell from a host answer of 0.
int32_t hostRequest(LEEffect* effect, int32_t code, int32_t arg, intptr_t data) {
    if (effect == nullptr || effect->callback == nullptr) return 0;
    return effect->callback(effect, code, arg, data);
}

// Stores the table's address without copying it, so the table must outlive the effect. Nothing is
// sent to the host here.
void initLEEffect(LEEffect* effect, const LEEffectOps* ops, HostCallback callback,
                  int32_t hostValueA, int32_t hostValueB) {
    effect->ops = ops;
    effect->callback = callback;
    effect->hostWords8[0] = effect->hostWords8[1] = effect->hostWords8[2] = 0;
    effect->hostByte20 = 0;
    effect->unused21[0] = effect->unused21[1] = effect->unused21[2] = 0;
    effect->hostValueA = hostValueA;
    effect->hostWord28 = 0;
    effect->hostWord32 = 0;
    effect->hostValueB = hostValueB;
    effect->hostWord40 = 2;
}

namespace le_default {

// Only bit 0 counts: flags 1 or 3 free the memory, 0 or 2 leave it to the caller. No C++
// destructor runs, so an effect that owns resources needs its own slot 0.
void QB_THISCALL destroy(LEEffect* self, uint32_t flags) {
    // A bare effect owns nothing but its memory.
    if ((flags & 1u) != 0) ::operator delete(self);
}

void QB_STDCALL getName(LEEffect*, char*) {}
void QB_STDCALL start(LEEffect*) {}
int32_t QB_STDCALL process(LEEffect*, StreamFormat**, StreamFormat**, const uint8_t*) {
    return 1;
}
void QB_STDCALL stop(LEEffect*) {}
uint8_t QB_STDCALL getPinName(LEEffect*, int32_t, int32_t, char*) {
    return 0;
}

int32_t QB_STDCALL getInputCount(LEEffect* self) {
    // The typed zero selects the integer overload; where intptr_t is wider than int, a plain 0
    // would fit the pointer overload equally well and not compile.
    return hostRequest(self, HOST_GET_INPUT_COUNT, 0, intptr_t{0});
}

int32_t QB_STDCALL getOutputCount(LEEffect* self) {
    return hostRequest(self, HOST_GET_OUTPUT_COUNT, 0, intptr_t{0});
}

int32_t QB_STDCALL setInputCount(LEEffect* self, int32_t count, PinFormat* format) {
    // The pointer overload turns format into an address word, so a null format arrives as 0.
    return hostRequest(self, HOST_SET_INPUT_COUNT, count, format);
}

int32_t QB_STDCALL setOutputCount(LEEffect* self, int32_t count, PinFormat* format) {
    return hostRequest(self, HOST_SET_OUTPUT_COUNT, count, format);
}

void QB_STDCALL setParameter(LEEffect*, int32_t, const void*, intptr_t) {}
int32_t QB_STDCALL getParameter(LEEffect*, int32_t, void*) {
    return 0;
}
// Leaves the record untouched, so a result of 0 does not mean that a format was filled in.
int32_t QB_STDCALL getPinFormat(LEEffect*, int32_t, int32_t, PinFormat*) {
    return 0;
}
HWND QB_STDCALL getPanelWindow(LEEffect*) {
    return nullptr;
}
int32_t QB_STDCALL reserved14(LEEffect*, intptr_t) {
    return 0;
}
int32_t QB_STDCALL reserved15(LEEffect*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                              intptr_t) {
    return 1;
}
int32_t QB_STDCALL reserved16(LEEffect*, intptr_t, intptr_t) {
    return 1;
}
void QB_STDCALL saveState(LEEffect*) {}
void QB_STDCALL loadState(LEEffect*) {}
void QB_STDCALL reserved19(LEEffect*, intptr_t, intptr_t) {}
void QB_STDCALL onLengthChange(LEEffect*, int32_t, int32_t) {}
void QB_STDCALL reserved21(LEEffect*, intptr_t, intptr_t, intptr_t) {}
int32_t QB_STDCALL reserved22(LEEffect*, intptr_t, intptr_t, intptr_t) {
    return 0;
}
// Unused arguments must stay declared: under 32-bit stdcall the callee pops them, here 12 words or
// 48 bytes, and a different count would unbalance the caller's stack.
int32_t QB_STDCALL reserved23(LEEffect*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                              intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
    return 0;
}
int32_t QB_STDCALL reserved24(LEEffect*, intptr_t, intptr_t, intptr_t, intptr_t) {
    return 0;
}
void QB_STDCALL registerParameters(LEEffect*) {}

}  // namespace le_default

// Entries are matched by position. Several share a signature, such as start, stop, saveState and
// loadState, so swapping two of them would still compile and pass the header's offset checks.
const LEEffectOps kLEEffectDefaultOps = {
    le_default::destroy,        le_default::getName,
    le_default::start,          le_default::process,
    le_default::stop,           le_default::getPinName,
    le_default::getInputCount,  le_default::getOutputCount,
    le_default::setInputCount,  le_default::setOutputCount,
    le_default::setParameter,   le_default::getParameter,
    le_default::getPinFormat,   le_default::getPanelWindow,
    le_default::reserved14,     le_default::reserved15,
    le_default::reserved16,     le_default::saveState,
    le_default::loadState,      le_default::reserved19,
    le_default::onLengthChange, le_default::reserved21,
    le_default::reserved22,     le_default::reserved23,
    le_default::reserved24,     le_default::registerParameters,
};
