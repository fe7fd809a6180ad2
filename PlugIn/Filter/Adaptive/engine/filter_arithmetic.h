#pragma once

// The constants of the filter's adaptation, each declared once. Every bin of a block, in this
// order, each product and sum rounded to f64 (the AVX2 + FMA loops fuse the product-sums of the
// complex products, which changes results by rounding only):
//   power:    p = kPowerNewShare * (x.re * x.re + x.im * x.im) + kPowerOldShare * p
//   step:     s = mu / (p + kStepRegulariser)
//   gradient: g = e * conj(x) * s = ((e.re * x.re + e.im * x.im) * s, (e.im * x.re - e.re * x.im) *
//   s)
// Written without fusion this is exactly what the tests' plain operations dspConj and
// dspMulInPlace (twice, the second time by (s, 0)) compute for finite values.

// The power estimate per bin follows the reference's spectrum closely (a time constant of well
// under two blocks), so that the normalised step stays right when the reference's level changes,
// while the old share smooths block-to-block jitter. The shares sum to 1, so a steady |X|^2 is
// its own estimate.
inline constexpr double kPowerNewShare = 0.92;
inline constexpr double kPowerOldShare = 0.08;

// Keeps the step mu / (p + kStepRegulariser) finite in bins with no reference power at all, and
// is small enough to leave bins of any real signal (even int8 at one unit) unaffected.
inline constexpr double kStepRegulariser = 1e-11;
