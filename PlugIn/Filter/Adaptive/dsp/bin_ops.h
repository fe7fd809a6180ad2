#pragma once

#include <cstdint>

#include "complex64.h"
#include "dsp_status.h"

// Per-bin loops of the adaptive filter on the N + 1 bins of a real transform (or any count of
// bins), vectorised like the FFT kernels and chosen at run time.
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

// srcdst[i] = srcdst[i] * src[i]: re = d.re * s.re - d.im * s.im, im = d.im * s.re + d.re * s.im.
// src may be srcdst. Checks: src or srcdst null: -8; len <= 0: -6.
int32_t dspBinMul(const Complex64* src, Complex64* srcdst, int32_t len);

// power[i] = 0.92 |x[i]|^2 + 0.08 power[i], one f64 per bin. Checks: x or power null: -8;
// len <= 0: -6.
int32_t dspBinPowerUpdate(const Complex64* x, double* power, int32_t len);

// The power update of dspBinPowerUpdate followed, with the new power, by
// w[i] += e[i] * conj(x[i]) * mu / (power[i] + 1e-11). Checks: any pointer null: -8; len <= 0:
// -6. The arrays must not overlap.
int32_t dspBinAdapt(const Complex64* x, const Complex64* e, double* power, Complex64* w,
                    int32_t len, double mu);
