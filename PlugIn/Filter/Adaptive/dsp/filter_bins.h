#pragma once

#include <cstdint>

#include "complex64.h"
#include "dsp_status.h"

// Per-bin loops of the adaptive filter's block that write their results to a separate array or
// in place of an input, beside those of bin_ops.h (whose constants and arithmetic they share),
// vectorised and chosen at run time with the FFT's kernel set (fftSelectIsa switches them too).

// dst[i] = a[i] * b[i]: re = a.re * b.re - a.im * b.im, im = a.im * b.re + a.re * b.im (the
// vector paths may fuse a product with the following sum). dst may be a or b. Checks: a, b or
// dst null: -8; len <= 0: -6.
int32_t dspBinMulTo(const Complex64* a, const Complex64* b, Complex64* dst, int32_t len);

// The normalised gradient in place of the error spectrum: the power update of
// dspBinPowerUpdate, then with the new power
//   e[i] = (e[i] * conj(x[i])) * (mu / (power[i] + 1e-11)),
// the gradient rounded as in dspBinAdapt. Checks: x, e or power null: -8; len <= 0: -6. The
// arrays must not overlap.
int32_t dspBinGradient(const Complex64* x, Complex64* e, double* power, int32_t len, double mu);
