/*
 * Defines the shared int32_t results of the signal-processing operations: zero for success, a
 * distinct negative value for each failure.
 */
#pragma once

#include <cstdint>

// Status codes of every signal-processing operation.
inline constexpr int32_t DSP_STATUS_OK = 0;
// Covers zero as well as negative counts, as in dspBinPowerUpdate with len = 0.
inline constexpr int32_t DSP_STATUS_BAD_LENGTH = -6;
inline constexpr int32_t DSP_STATUS_NULL_POINTER = -8;
inline constexpr int32_t DSP_STATUS_NO_MEMORY = -9;
inline constexpr int32_t DSP_STATUS_BAD_ORDER = -15;
inline constexpr int32_t DSP_STATUS_BAD_FLAG = -16;
inline constexpr int32_t DSP_STATUS_BAD_SPEC = -17;
