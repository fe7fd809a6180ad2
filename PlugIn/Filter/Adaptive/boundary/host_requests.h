#pragma once

#include <cstdint>

#include "boundary/calling_convention.h"

struct LEEffect;

// The host's request function, kept in every effect as `callback`.
// data is one pointer-sized word: a record's address, a small integer or 0.
using HostCallback = int32_t(QB_STDCALL*)(LEEffect* effect, int32_t code, int32_t arg,
                                          intptr_t data);

// Request codes of the host, with what arg and data carry.
enum HostRequest : int32_t {
    HOST_SET_INPUT_COUNT = 2,       // arg: count; data: PinFormat* or null
    HOST_SET_OUTPUT_COUNT = 3,      // arg: 2 or 1; data: the impulse-response PinFormat* or null
    HOST_SET_INPUT_FORMAT = 6,      // arg: input index; data: PinFormat*
    HOST_SET_OUTPUT_FORMAT = 7,     // arg: output index; data: PinFormat*
    HOST_GET_STREAM_FORMAT = 8,     // arg: 0; data: StreamFormat* that the host fills
    HOST_GET_BLOCK_LENGTH = 11,     // arg: 0; data: the integer 1; result: block length N
    HOST_SAVE_BYTES = 13,           // arg: byte count; data: the bytes, appended to the document
    HOST_LOAD_BYTES = 14,           // arg: byte count; data: destination for the next stored bytes
    HOST_REGISTER_PARAMETER = 27,   // arg: 0 or 1; data: ParamDescriptor*
    HOST_PARAMETER_CHANGED = 29,    // arg: parameter index; data: 0
    HOST_SET_PARAMETER_STATE = 30,  // arg: 2; data: ParamState*
    HOST_GET_INPUT_COUNT = 129,     // result: number of input pins
    HOST_GET_OUTPUT_COUNT = 130,    // result: number of output pins
    HOST_BEGIN_PANEL_CHANGE = 131,
    HOST_END_PANEL_CHANGE = 132,
};

// Sends one request through the effect's callback (declared with LEEffect).
int32_t hostRequest(LEEffect* effect, int32_t code, int32_t arg, intptr_t data);

inline int32_t hostRequest(LEEffect* effect, int32_t code, int32_t arg, const void* data) {
    return hostRequest(effect, code, arg, reinterpret_cast<intptr_t>(data));
}
