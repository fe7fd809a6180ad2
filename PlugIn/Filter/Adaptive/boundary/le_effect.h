#pragma once

#include <cstddef>
#include <cstdint>

#include "boundary/calling_convention.h"
#include "boundary/exchange_records.h"
#include "boundary/host_requests.h"
#include "boundary/parameter_index.h"
#include "boundary/pins.h"
#include "boundary/window_handle.h"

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
//
// The contract of each slot follows beside it: what the host passes, which pointers may be
// null, the thread it is called on, and what the slot returns. Terms used there:
//   - Interface thread: the host's user-interface thread, on which it created the effect; it
//     owns the effect's panel window. Slots that change or read the panel are called there.
//   - Any thread: the host may call the slot from any of its threads, one call at a time.
//   - Block thread: the thread the host runs blocks on; Process calls of one effect never
//     overlap, and may run while the interface thread sets parameters (a change of the step
//     size, the taps output or a reset applies from the next block).
//   - Guarded: the effect's table enters every slot through the guard of slot_guard.h. A null
//     pointer marked "required" gives the guarded result without running the slot; an
//     exception raised inside the slot gives the guarded result, and what the slot did before
//     the exception stays done. No exception ever reaches the host.
// Records passed to a slot belong to the host and live for the call only.
struct LEEffectOps {
    // Slot 0. Destroys the effect: its panel and window first; bit 0 of flags set also frees
    // the object's memory. Interface thread. Guarded: nothing.
    void(QB_THISCALL* destroy)(LEEffect* self, uint32_t flags);
    // Slot 1. Writes the effect's name into name (required, at least 12 bytes, zero padded).
    // Any thread. Guarded: nothing written.
    void(QB_STDCALL* getName)(LEEffect* self, char* name);
    // Slot 2. Starts a run: disables the delay parameter (host request 30), takes the step size
    // and delay, learns the block length (requests 8 and 11) and acquires the run's memory.
    // Called before the first Process of a run. Interface thread. Guarded: nothing more.
    void(QB_STDCALL* start)(LEEffect* self);
    // Slot 3. One block: inputs (required) points to the two input pin records, outputs (may
    // be null, as may each record or its data) to the two output pin records; control (may be
    // null: process) points to a byte whose bit 0 asks for the block to be processed. Writes
    // the error block to output 0 and, with taps output on, the taps to output 1. Only between
    // Start and Stop. Block thread. Returns 1. Guarded: 1, the block left unprocessed.
    int32_t(QB_STDCALL* process)(LEEffect* self, StreamFormat** inputs, StreamFormat** outputs,
                                 const uint8_t* control);
    // Slot 4. Ends the run: releases what Start acquired, enables the delay parameter again
    // (host request 30). Safe without a run. Interface thread. Guarded: nothing more.
    void(QB_STDCALL* stop)(LEEffect* self);
    // Slot 5. Writes the zero-terminated name of pin index of direction (0 inputs, 1 outputs)
    // into text (required, at least 7 bytes); writes nothing for another pin. Any thread.
    // Returns 1 whatever the arguments (a bare effect: 0). Guarded: 1, nothing written.
    uint8_t(QB_STDCALL* getPinName)(LEEffect* self, int32_t index, int32_t direction, char* text);
    // Slot 6. The host's number of input pins (host request 129). Any thread. Guarded: 0.
    int32_t(QB_STDCALL* getInputCount)(LEEffect* self);
    // Slot 7. The host's number of output pins (host request 130). Any thread. Guarded: 0.
    int32_t(QB_STDCALL* getOutputCount)(LEEffect* self);
    // Slot 8. Asks for count input pins of format (may be null). The effect keeps its two
    // inputs and returns GetInputCount (a bare effect forwards host request 2). Any thread.
    // Guarded: 0.
    int32_t(QB_STDCALL* setInputCount)(LEEffect* self, int32_t count, PinFormat* format);
    // Slot 9. Forwards host request 3: count 2 with the impulse-response format, or count 1
    // with format null. Returns the host's answer. Any thread. Guarded: 0.
    int32_t(QB_STDCALL* setOutputCount)(LEEffect* self, int32_t count, PinFormat* format);
    // Slot 10. Sets parameter index (ParameterIndex) from value, which points to a value of the
    // parameter's type; value may be null for PARAM_PIN_TYPE (ignored), PARAM_LENGTH and
    // PARAM_RESET (neither reads it); extra is ignored. Updates the panel and answers with host
    // request 29 where the parameter's value changed. Other indices do nothing. Interface
    // thread (may overlap Process). Guarded: nothing more.
    void(QB_STDCALL* setParameter)(LEEffect* self, int32_t index, const void* value,
                                   intptr_t extra);
    // Slot 11. Writes parameter index's value into result (required, the parameter's value
    // size); nothing for PARAM_RESET or another index. Interface thread. Returns 0. Guarded: 0.
    int32_t(QB_STDCALL* getParameter)(LEEffect* self, int32_t index, void* result);
    // Slot 12. Fills format (required) for pin index of direction, with the block length from
    // host request 11. Any thread. Returns 0 for inputs, 1 for outputs, -1 and writes nothing
    // for another direction (a bare effect: 0). Guarded: -1, nothing written.
    int32_t(QB_STDCALL* getPinFormat)(LEEffect* self, int32_t index, int32_t direction,
                                      PinFormat* format);
    // Slot 13. The panel's window, for the host to show or embed; null when it has none.
    // Interface thread. Guarded: null.
    HWND(QB_STDCALL* getPanelWindow)(LEEffect* self);
    // Slots 14, 15, 16. Reserved for the host; fixed answers 0, 1 and 1. Guarded: the same.
    int32_t(QB_STDCALL* reserved14)(LEEffect* self, intptr_t a);
    int32_t(QB_STDCALL* reserved15)(LEEffect* self, intptr_t a, intptr_t b, intptr_t c, intptr_t d,
                                    intptr_t e, intptr_t f, intptr_t g);
    int32_t(QB_STDCALL* reserved16)(LEEffect* self, intptr_t a, intptr_t b);
    // Slot 17. Saves the persistent state through host request 13 (8, 1 and 1 bytes). Interface
    // thread. Guarded: nothing more.
    void(QB_STDCALL* saveState)(LEEffect* self);
    // Slot 18. Loads the persistent state through host request 14 in the order saved and brings
    // the panel in line. Interface thread. Guarded: nothing more.
    void(QB_STDCALL* loadState)(LEEffect* self);
    // Slot 19. Reserved; does nothing. Guarded: nothing.
    void(QB_STDCALL* reserved19)(LEEffect* self, intptr_t a, intptr_t b);
    // Slot 20. The host's stream length changed to length; acts only for selector 1 and a
    // play-buffer input (shows the order, re-announces the taps pin, host request 29 for
    // PARAM_LENGTH). A run keeps its length. Interface thread. Guarded: nothing more.
    void(QB_STDCALL* onLengthChange)(LEEffect* self, int32_t length, int32_t selector);
    // Slots 21 to 24. Reserved; 21 does nothing, 22 to 24 answer 0. Guarded: the same.
    void(QB_STDCALL* reserved21)(LEEffect* self, intptr_t a, intptr_t b, intptr_t c);
    int32_t(QB_STDCALL* reserved22)(LEEffect* self, intptr_t a, intptr_t b, intptr_t c);
    int32_t(QB_STDCALL* reserved23)(LEEffect* self, intptr_t a, intptr_t b, intptr_t c, intptr_t d,
                                    intptr_t e, intptr_t f, intptr_t g, intptr_t h, intptr_t i,
                                    intptr_t j, intptr_t k);
    int32_t(QB_STDCALL* reserved24)(LEEffect* self, intptr_t a, intptr_t b, intptr_t c, intptr_t d);
    // Slot 25. Registers the six parameters with host request 27, in the order the host shows
    // them. Interface thread. Guarded: nothing more.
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
