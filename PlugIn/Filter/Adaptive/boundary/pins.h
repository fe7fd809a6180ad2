#pragma once

#include <cstdint>

// The direction argument of GetPinName and GetPinFormat.
enum PinDirection : int32_t {
    PIN_DIRECTION_INPUT = 0,
    PIN_DIRECTION_OUTPUT = 1,
};

// The effect's pins, counted from 0 within their direction (the index argument of GetPinName
// and GetPinFormat, of host requests 6 and 7, and the place of a record in Process's arrays).
inline constexpr int32_t PIN_INPUT_SOURCE = 0;  // the reference signal, "Source"
inline constexpr int32_t PIN_INPUT_TARGET = 1;  // the desired signal, "Target"
inline constexpr int32_t PIN_OUTPUT_ERROR = 0;  // the error signal, "Error"
inline constexpr int32_t PIN_OUTPUT_TAPS = 1;   // the impulse response when taps output is on, "IR"
