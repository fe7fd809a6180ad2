#pragma once

#include <cstdint>

#include "dsp/complex64.h"
#include "dsp/dsp_status.h"

// Scaling flags of dspFftCreate (exactly one of them).
inline constexpr int32_t FFT_SCALE_FWD = 1;
inline constexpr int32_t FFT_SCALE_INV = 2;
inline constexpr int32_t FFT_SCALE_SQRT = 4;
inline constexpr int32_t FFT_SCALE_NONE = 8;

inline constexpr int32_t FFT_SPEC_ID = 7;
inline constexpr int32_t FFT_MAX_ORDER = 26;

// Specification of a transform of N = 2^order points: the header of one aligned block that
// also holds the tables. Read-only after creation.
struct FftSpec {
    int32_t id;
    int32_t order;
    int32_t scaleFwd;
    int32_t scaleInv;
    double scale;
    int32_t hint;
    int32_t workBytes;
    int32_t ownsBlock;
    void* block;
    int32_t* bitRevPairs;
    double* kernelTwiddles;
    double* combineTwiddles;
    double* columnTwiddles[3];
    double* levelTwiddles[3];
};

int32_t dspFftCreate(FftSpec** out, int32_t order, int32_t flag, int32_t hint);
int32_t dspFftWorkSize(const FftSpec* spec, int32_t* out);
int32_t dspFftFree(FftSpec* spec);

// work: the caller's work memory of dspFftWorkSize bytes (any alignment), or null.
int32_t dspFftFwd(const Complex64* src, Complex64* dst, const FftSpec* spec, uint8_t* work);
int32_t dspFftInv(const Complex64* src, Complex64* dst, const FftSpec* spec, uint8_t* work);
int32_t dspFftFwdInPlace(Complex64* srcdst, const FftSpec* spec, uint8_t* work);
int32_t dspFftInvInPlace(Complex64* srcdst, const FftSpec* spec, uint8_t* work);
