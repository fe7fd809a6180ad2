#pragma once

#include <cstdint>

#include "complex64.h"
#include "dsp_status.h"

// Loops of the adaptive filter's block, vectorised and chosen at run time with the FFT's kernel
// set (fftSelectIsa switches them too): per-bin loops that write their results to a separate
// array or in place of an input, beside those of bin_ops.h (whose constants and arithmetic they
// share), and the time-domain loops of the block and its recovery checks. The time-domain loops
// take no argument checks: counts > 0 and valid pointers are the caller's duty.

// dst[i] = a[i] * b[i]: re = a.re * b.re - a.im * b.im, im = a.im * b.re + a.re * b.im (the
// vector paths may fuse a product with the following sum). dst may be a or b. Checks: a, b or
// dst null: -8; len <= 0: -6.
int32_t dspBinMulTo(const Complex64* a, const Complex64* b, Complex64* dst, int32_t len);

// The normalised gradient in place of the error spectrum: the power update of
// dspBinPowerUpdate, then with the new power
//   e[i] = (e[i] * conj(x[i])) * (mu / (power[i] + 1e-11)),
// the gradient rounded as bin_ops.h gives it. Checks: x, e or power null: -8; len <= 0: -6. The
// arrays must not overlap.
int32_t dspBinGradient(const Complex64* x, Complex64* e, double* power, int32_t len, double mu);

// out[i] = in[i] when finite, else 0; returns the largest |out[i]|. out may be in.
double dspAdmitSamples(const double* in, double* out, int32_t count);

// e = desired[i] - y[i], stored to error[i] and y[i]; true when every |e| <= bound (a NaN never
// is). error must not overlap the others.
bool dspSubtractBounded(const double* desired, double* y, double* error, int32_t count,
                        double bound);

// True when every value is finite.
bool dspAllFinite(const double* values, int32_t count);

// values[i] += increment[i].
void dspAddTo(const double* increment, double* values, int32_t count);
