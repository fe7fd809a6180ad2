#pragma once

#include <cstddef>
#include <cstdint>

#include "calling_convention.h"
#include "exchange_records.h"
#include "host_requests.h"
#include "window_handle.h"

struct LEEffectOps;

// The part of every effect object that the host shares: the table of operations first, then the
// host's callback and the words the host keeps in the object.
struct LEEffect {
    const LEEffectOps* ops;
    HostCallback callback;
    int32_t hostWords8[3];  // neither written nor read by the effect
    uint8_t hostByte20;     // 0
    uint8_t unused21[3];
    int32_t hostValueA;  // second argument of LoadEffect
    int32_t hostWord28;  // 0
    int32_t hostWord32;  // 0
    int32_t hostValueB;  // third argument of LoadEffect
    int32_t hostWord40;  // 2
};

// The table of 26 operations in the order the host's compiler lays them out. Slot 0 is the
// deleting destructor in the compiler's member convention; every other slot is stdcall with the
// object first. Each argument is one machine word.
struct LEEffectOps {
    void(QB_THISCALL* destroy)(LEEffect* self, uint32_t flags);
    void(QB_STDCALL* getName)(LEEffect* self, char* name);
    void(QB_STDCALL* start)(LEEffect* self);
    int32_t(QB_STDCALL* process)(LEEffect* self, StreamFormat** inputs, StreamFormat** outputs,
                                 const uint8_t* control);
    void(QB_STDCALL* stop)(LEEffect* self);
    uint8_t(QB_STDCALL* getPinName)(LEEffect* self, int32_t index, int32_t direction, char* text);
    int32_t(QB_STDCALL* getInputCount)(LEEffect* self);
    int32_t(QB_STDCALL* getOutputCount)(LEEffect* self);
    int32_t(QB_STDCALL* setInputCount)(LEEffect* self, int32_t count, PinFormat* format);
    int32_t(QB_STDCALL* setOutputCount)(LEEffect* self, int32_t count, PinFormat* format);
    void(QB_STDCALL* setParameter)(LEEffect* self, int32_t index, const void* value,
                                   intptr_t extra);
    int32_t(QB_STDCALL* getParameter)(LEEffect* self, int32_t index, void* result);
    int32_t(QB_STDCALL* getPinFormat)(LEEffect* self, int32_t index, int32_t direction,
                                      PinFormat* format);
    HWND(QB_STDCALL* getPanelWindow)(LEEffect* self);
    int32_t(QB_STDCALL* reserved14)(LEEffect* self, intptr_t a);
    int32_t(QB_STDCALL* reserved15)(LEEffect* self, intptr_t a, intptr_t b, intptr_t c, intptr_t d,
                                    intptr_t e, intptr_t f, intptr_t g);
    int32_t(QB_STDCALL* reserved16)(LEEffect* self, intptr_t a, intptr_t b);
    void(QB_STDCALL* saveState)(LEEffect* self);
    void(QB_STDCALL* loadState)(LEEffect* self);
    void(QB_STDCALL* reserved19)(LEEffect* self, intptr_t a, intptr_t b);
    void(QB_STDCALL* onLengthChange)(LEEffect* self, int32_t length, int32_t selector);
    void(QB_STDCALL* reserved21)(LEEffect* self, intptr_t a, intptr_t b, intptr_t c);
    int32_t(QB_STDCALL* reserved22)(LEEffect* self, intptr_t a, intptr_t b, intptr_t c);
    int32_t(QB_STDCALL* reserved23)(LEEffect* self, intptr_t a, intptr_t b, intptr_t c, intptr_t d,
                                    intptr_t e, intptr_t f, intptr_t g, intptr_t h, intptr_t i,
                                    intptr_t j, intptr_t k);
    int32_t(QB_STDCALL* reserved24)(LEEffect* self, intptr_t a, intptr_t b, intptr_t c, intptr_t d);
    void(QB_STDCALL* registerParameters)(LEEffect* self);
};

inline constexpr int LE_EFFECT_SLOT_COUNT = 26;

// Slot order: each operation sits at the position the host calls.
#define QB_CHECK_SLOT(field, slot) \
    static_assert(offsetof(LEEffectOps, field) == (slot) * sizeof(void*), #field " slot")
QB_CHECK_SLOT(destroy, 0);
QB_CHECK_SLOT(getName, 1);
QB_CHECK_SLOT(start, 2);
QB_CHECK_SLOT(process, 3);
QB_CHECK_SLOT(stop, 4);
QB_CHECK_SLOT(getPinName, 5);
QB_CHECK_SLOT(getInputCount, 6);
QB_CHECK_SLOT(getOutputCount, 7);
QB_CHECK_SLOT(setInputCount, 8);
QB_CHECK_SLOT(setOutputCount, 9);
QB_CHECK_SLOT(setParameter, 10);
QB_CHECK_SLOT(getParameter, 11);
QB_CHECK_SLOT(getPinFormat, 12);
QB_CHECK_SLOT(getPanelWindow, 13);
QB_CHECK_SLOT(reserved14, 14);
QB_CHECK_SLOT(reserved15, 15);
QB_CHECK_SLOT(reserved16, 16);
QB_CHECK_SLOT(saveState, 17);
QB_CHECK_SLOT(loadState, 18);
QB_CHECK_SLOT(reserved19, 19);
QB_CHECK_SLOT(onLengthChange, 20);
QB_CHECK_SLOT(reserved21, 21);
QB_CHECK_SLOT(reserved22, 22);
QB_CHECK_SLOT(reserved23, 23);
QB_CHECK_SLOT(reserved24, 24);
QB_CHECK_SLOT(registerParameters, 25);
#undef QB_CHECK_SLOT
static_assert(sizeof(LEEffectOps) == LE_EFFECT_SLOT_COUNT * sizeof(void*));

#if QB_TARGET_IS_HOST_ABI
static_assert(sizeof(LEEffect) == 44);
static_assert(offsetof(LEEffect, ops) == 0);
static_assert(offsetof(LEEffect, callback) == 4);
static_assert(offsetof(LEEffect, hostWords8) == 8);
static_assert(offsetof(LEEffect, hostByte20) == 20);
static_assert(offsetof(LEEffect, hostValueA) == 24);
static_assert(offsetof(LEEffect, hostWord28) == 28);
static_assert(offsetof(LEEffect, hostWord32) == 32);
static_assert(offsetof(LEEffect, hostValueB) == 36);
static_assert(offsetof(LEEffect, hostWord40) == 40);
#endif

// The base table: every slot with the default behaviour of a bare effect.
extern const LEEffectOps kLEEffectDefaultOps;

// Fills the shared part of a new effect (every word the effect writes; the host's own words
// are zeroed) and installs the given table.
void initLEEffect(LEEffect* effect, const LEEffectOps* ops, HostCallback callback,
                  int32_t hostValueA, int32_t hostValueB);

// The defaults, for tables that inherit them.
namespace le_default {
void QB_THISCALL destroy(LEEffect* self, uint32_t flags);
void QB_STDCALL getName(LEEffect* self, char* name);
void QB_STDCALL start(LEEffect* self);
int32_t QB_STDCALL process(LEEffect* self, StreamFormat** inputs, StreamFormat** outputs,
                           const uint8_t* control);
void QB_STDCALL stop(LEEffect* self);
uint8_t QB_STDCALL getPinName(LEEffect* self, int32_t index, int32_t direction, char* text);
int32_t QB_STDCALL getInputCount(LEEffect* self);
int32_t QB_STDCALL getOutputCount(LEEffect* self);
int32_t QB_STDCALL setInputCount(LEEffect* self, int32_t count, PinFormat* format);
int32_t QB_STDCALL setOutputCount(LEEffect* self, int32_t count, PinFormat* format);
void QB_STDCALL setParameter(LEEffect* self, int32_t index, const void* value, intptr_t extra);
int32_t QB_STDCALL getParameter(LEEffect* self, int32_t index, void* result);
int32_t QB_STDCALL getPinFormat(LEEffect* self, int32_t index, int32_t direction,
                                PinFormat* format);
HWND QB_STDCALL getPanelWindow(LEEffect* self);
int32_t QB_STDCALL reserved14(LEEffect* self, intptr_t a);
int32_t QB_STDCALL reserved15(LEEffect* self, intptr_t a, intptr_t b, intptr_t c, intptr_t d,
                              intptr_t e, intptr_t f, intptr_t g);
int32_t QB_STDCALL reserved16(LEEffect* self, intptr_t a, intptr_t b);
void QB_STDCALL saveState(LEEffect* self);
void QB_STDCALL loadState(LEEffect* self);
void QB_STDCALL reserved19(LEEffect* self, intptr_t a, intptr_t b);
void QB_STDCALL onLengthChange(LEEffect* self, int32_t length, int32_t selector);
void QB_STDCALL reserved21(LEEffect* self, intptr_t a, intptr_t b, intptr_t c);
int32_t QB_STDCALL reserved22(LEEffect* self, intptr_t a, intptr_t b, intptr_t c);
int32_t QB_STDCALL reserved23(LEEffect* self, intptr_t a, intptr_t b, intptr_t c, intptr_t d,
                              intptr_t e, intptr_t f, intptr_t g, intptr_t h, intptr_t i,
                              intptr_t j, intptr_t k);
int32_t QB_STDCALL reserved24(LEEffect* self, intptr_t a, intptr_t b, intptr_t c, intptr_t d);
void QB_STDCALL registerParameters(LEEffect* self);
}  // namespace le_default
