#pragma once

#include <cstdint>

#include "complex64.h"
#include "dsp_status.h"

// The adaptive filter's power estimate on the N + 1 bins of a real transform (or any count of
// bins), vectorised like the FFT kernels and chosen at run time, and the arithmetic per bin that
// the filter's loops (filter_bins.h) follow.
//
// The arithmetic of every bin, in this order (each product and sum rounded to f64; the vector
// paths may fuse a product with the following sum, which changes results by rounding only):
//   power:    p = 0.92 * (x.re * x.re + x.im * x.im) + 0.08 * p
//   step:     s = mu / (p + 1e-11)
//   gradient: g = e * conj(x) = (e.re * x.re + e.im * x.im, e.im * x.re - e.re * x.im)
//   update:   w.re = w.re + g.re * s,  w.im = w.im + g.im * s
// Written without fusion this is exactly what dspConj, dspMulInPlace (twice, the second time by
// (s, 0)) and dspAddInPlace compute for finite values.
inline constexpr double DSP_POWER_NEW_WEIGHT = 0.92;
inline constexpr double DSP_POWER_OLD_WEIGHT = 0.08;
inline constexpr double DSP_POWER_REGULARISATION = 1e-11;

// power[i] = 0.92 |x[i]|^2 + 0.08 power[i], one f64 per bin. Checks: x or power null: -8;
// len <= 0: -6.
int32_t dspBinPowerUpdate(const Complex64* x, double* power, int32_t len);
