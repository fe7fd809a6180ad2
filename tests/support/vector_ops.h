#pragma once

#include <cstdint>

#include "dsp/complex64.h"
#include "dsp/dsp_status.h"

// Plain element-wise operations on Complex64 arrays, the reference the engine's per-bin loops
// and the effect suite's complex oracle are checked against; len counts elements.
int32_t dspAddInPlace(const Complex64* src, Complex64* srcdst, int32_t len);
int32_t dspMulInPlace(const Complex64* src, Complex64* srcdst, int32_t len);
int32_t dspConj(const Complex64* src, Complex64* dst, int32_t len);
