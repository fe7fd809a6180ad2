#pragma once

#include <cstdint>

// The indices under which the effect registers its six parameters, and which SetParameter and
// GetParameter take.
enum ParameterIndex : int32_t {
    PARAM_MU = 0,           // "MU Value", f64
    PARAM_TAPS_OUTPUT = 1,  // "Taps Output", byte: 1 on, 0 off
    PARAM_PIN_TYPE = 2,     // "Pin Type", the stream format record
    PARAM_LENGTH = 3,       // "Length Filetr", text, read-only
    PARAM_DELAY = 4,        // "Delay Adapt.", int32
    PARAM_RESET = 5,        // "Reset", command byte
};

inline constexpr int32_t PARAM_COUNT = 6;

// The command value that the "Reset" parameter registers (its ParamCommand record).
inline constexpr int32_t PARAM_RESET_COMMAND_VALUE = 100;
