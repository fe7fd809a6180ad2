#pragma once

#include <cstdint>

#include "dsp/complex64.h"
#include "dsp/dsp_status.h"
#include "dsp/fft.h"

// Transforms of L = 2N = 2^order real points (order 1 .. FFT_REAL_MAX_ORDER), computed by a
// complex transform of N points (the even samples as real parts, the odd ones as imaginary
// parts) and one twiddle pass over the bins k and N - k.
//
// Spectrum: the N + 1 bins X[0] .. X[N] of the definition of fft.h for length L,
//   forward X[k] = s_f * sum_(n=0..L-1) x[n] e^(-2 pi i k n / L), k = 0 .. N;
// the bins N + 1 .. L - 1 are the conjugates X[L - k] = conj(X[k]) and are not stored. Bins 0 and
// N are real: the forward transform stores their imaginary parts as +0.0 and the inverse
// transform ignores them (it treats them as 0). The inverse is
//   x[n] = s_i * sum_(k=0..L-1) X[k] e^(+2 pi i k n / L), n = 0 .. L - 1,
// with X extended by conjugate symmetry, so it returns a real signal.
//
// Scaling flags as for the complex transform, with the factors taken for length L: with
// FFT_SCALE_INV the forward transform is unscaled and the inverse one multiplies by 1/L, and
// the inverse of the forward transform returns the input.
//
// Calling order, status codes and work memory follow fft.h: dspFftRealCreate, then
// dspFftRealWorkSize (workBytes + 64 when workBytes > 0, else 0; workBytes is that of the complex
// transform of N points), then any number of transforms, then dspFftRealFree. Work memory needs
// no alignment; with a null work pointer a transform that needs work memory allocates it for
// the call (-9 when that fails, nothing written).
//
// Out of place, src and dst must not overlap. In place, one buffer of N + 1 Complex64 (2N + 2
// f64) serves both: the forward transform reads the signal from its first 2N f64 and leaves the
// N + 1 bins; the inverse transform reads the N + 1 bins and leaves the signal in the first 2N
// f64 (the last Complex64 is then unspecified).
inline constexpr int32_t FFT_REAL_SPEC_ID = 11;
inline constexpr int32_t FFT_REAL_MIN_ORDER = 1;
inline constexpr int32_t FFT_REAL_MAX_ORDER = FFT_MAX_ORDER + 1;

struct FftRealSpec {
    int32_t id;        // FFT_REAL_SPEC_ID while valid; 0 after dspFftRealFree
    int32_t order;     // L = 2^order real points, N + 1 = 2^(order - 1) + 1 bins
    int32_t scaleFwd;  // 1 when the forward transform multiplies by scale
    int32_t scaleInv;  // 1 when the inverse transform multiplies by scale
    double scale;      // 1/L, 1/sqrt(L), or 0 for FFT_SCALE_NONE (then never read)
    int32_t hint;      // kept, not used
    int32_t workBytes;
    void* block;          // the block that holds this record and the twiddles
    FftSpec* halfSpec;    // the complex transform of N points (FFT_SCALE_NONE)
    Complex64* twiddles;  // -i e^(-2 pi i k / L) for k = 0 .. N/2
};

// Checks, in this order: out null: -8; order outside 1 .. FFT_REAL_MAX_ORDER: -15; flag not one
// of the four scaling flags: -16; an allocation fails: -9 (nothing left allocated).
int32_t dspFftRealCreate(FftRealSpec** out, int32_t order, int32_t flag, int32_t hint);
// out or spec null: -8; id not FFT_REAL_SPEC_ID: -17.
int32_t dspFftRealWorkSize(const FftRealSpec* spec, int32_t* out);
// spec null: -8; id not FFT_REAL_SPEC_ID: -17.
int32_t dspFftRealFree(FftRealSpec* spec);

// src: L f64; dst: N + 1 Complex64. Checks: spec null: -8; id: -17; src or dst null: -8;
// internal work allocation fails: -9.
int32_t dspFftRealFwd(const double* src, Complex64* dst, const FftRealSpec* spec, uint8_t* work);
// src: N + 1 Complex64 (not changed); dst: L f64. Checks as dspFftRealFwd.
int32_t dspFftRealInv(const Complex64* src, double* dst, const FftRealSpec* spec, uint8_t* work);
// srcdst: N + 1 Complex64, used as described above.
int32_t dspFftRealFwdInPlace(Complex64* srcdst, const FftRealSpec* spec, uint8_t* work);
int32_t dspFftRealInvInPlace(Complex64* srcdst, const FftRealSpec* spec, uint8_t* work);
