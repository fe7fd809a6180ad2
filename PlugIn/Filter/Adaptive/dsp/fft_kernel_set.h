#pragma once

#include <cstdint>

#include "dsp/complex64.h"

// The inner loops of the transforms, one set per instruction-set level (isa.h). Every set computes
// the same arithmetic; the wider ones only do it on more values at once.
struct FftKernelSet {
    const char* name;
    // In-place radix-4 transform of length 2^4..2^10: bit-reversed input, natural output. The
    // first stage multiplies its inputs by factor (unless it is 1), or is skipped when
    // firstStageDone (then factor is not used).
    void (*radix4Fwd)(Complex64* data, int32_t length, const double* records, double factor,
                      bool firstStageDone);
    void (*radix4Inv)(Complex64* data, int32_t length, const double* records, double factor,
                      bool firstStageDone);
    // Out of place: dst = src in bit-reversed order of 2^order points with the first stage of
    // the leaf kernels already done on groups of 2^firstBits (4, or 8 for odd leaf orders, with
    // w8 = record M/8 of the leaf's records), inputs multiplied by factor (unless 1).
    void (*firstStageCopyFwd)(const Complex64* src, Complex64* dst, int32_t order,
                              int32_t firstBits, const double* w8, double factor);
    void (*firstStageCopyInv)(const Complex64* src, Complex64* dst, int32_t order,
                              int32_t firstBits, const double* w8, double factor);
    // Multiplies count f64 values by factor (count > 0).
    void (*scale)(double factor, double* data, int32_t count);
    // The radix-2 stage that joins two transformed halves of 1024 points.
    void (*combineFwd)(Complex64* data, const double* combineTwiddles);
    void (*combineInv)(Complex64* data, const double* combineTwiddles);
    // The column pass of a split level: rows x columns points, four columns at a time.
    void (*columnPassFwd)(Complex64* data, int32_t rows, int32_t columns,
                          const double* levelTwiddles, const double* columnTwiddles,
                          Complex64* work);
    void (*columnPassInv)(Complex64* data, int32_t rows, int32_t columns,
                          const double* levelTwiddles, const double* columnTwiddles,
                          Complex64* work);
    // Bit-reversal permutation of 2^order points by the pair list.
    void (*bitRevInPlace)(Complex64* data, int32_t order, const int32_t* pairs);
    void (*bitRevCopy)(const Complex64* src, Complex64* dst, int32_t order, const int32_t* pairs);
    // The twiddle pass of a real transform of 2N points over bins k and N - k, k = 1 .. N/2, with
    // twiddles[k] = -i e^(-2 pi i k / 2N) (fft_real.cpp gives the formulas); src may be dst.
    void (*realFwdPass)(const Complex64* src, Complex64* dst, int32_t half,
                        const Complex64* twiddles, double factor);
    void (*realInvPass)(const Complex64* src, Complex64* dst, int32_t half,
                        const Complex64* twiddles, double factor);
};

// The permutation loops are the same for every set: they only move 16-byte values.
void fftBitRevSwapPairs(Complex64* data, int32_t order, const int32_t* pairs);
void fftBitRevCopyPairs(const Complex64* src, Complex64* dst, int32_t order, const int32_t* pairs);

extern const FftKernelSet fftKernelsScalar;
extern const FftKernelSet fftKernelsSse2;
extern const FftKernelSet fftKernelsAvx2;

// The set of the active instruction-set level (isa.h).
const FftKernelSet& fftActiveKernels();
