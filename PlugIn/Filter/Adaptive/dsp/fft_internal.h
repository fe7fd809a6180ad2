#pragma once

#include <cstdint>

#include "dsp/complex64.h"
#include "dsp/fft.h"

// Internal pieces of the FFT shared by creation, the transforms and the tests.

enum class FftDirection { Forward, Inverse };

// Bits taken off for the column transforms, for orders 11..26 (0: the order-11 scheme).
inline constexpr int32_t fftSplitTable[16] = {0, 4, 5, 6, 7, 7, 8, 9, 9, 9, 8, 8, 9, 9, 9, 9};
inline constexpr int32_t FFT_FIRST_LARGE_ORDER = 11;
inline constexpr int32_t FFT_MAX_KERNEL_ORDER = 10;

// Orders 11..FFT_MAX_WHOLE_ORDER also have the radix-4 records of the whole length N (with
// their quad copy, fftBuildWholeRecords) behind the tables of the block, at
// fftWholeRecordsOffset bytes from its start, for the codelets that transform such orders in
// one piece (the data in the second-level cache up to order 14, 512 KiB .. 2 MiB above).
inline constexpr int32_t FFT_MAX_WHOLE_ORDER = 17;

inline int32_t fftSplitBits(int32_t order) {
    return fftSplitTable[order - FFT_FIRST_LARGE_ORDER];
}

// Multiplies count f64 values by factor; 1 leaves them untouched, 0 stores +0.0.
int32_t fftScale(double factor, double* data, int32_t count);

// Bit-reversal list of 2^order points (order >= 2): Q + 1 int32 values, Q = 2^order / 4.
void fftBuildBitRevPairs(int32_t* pairs, int32_t order);
void fftBitRevPermute(const Complex64* src, Complex64* dst, int32_t order, const int32_t* pairs);

// Transform of order 11..26 of data already checked; work is aligned scratch of workBytes.
void fftLargeTransform(const FftSpec* spec, const Complex64* src, Complex64* dst, int32_t order,
                       Complex64* work, FftDirection dir);

// The straight-line transforms of orders 0..5, natural order in and out; src may equal dst.
using FftSmallKernel = void (*)(const Complex64* src, Complex64* dst, double factor);
extern const FftSmallKernel fftSmallKernelsFwd[6];
extern const FftSmallKernel fftSmallKernelsFwdScaled[6];
extern const FftSmallKernel fftSmallKernelsInv[6];
extern const FftSmallKernel fftSmallKernelsInvScaled[6];

// The sizes of an FftSpec: the block its listed tables need (B), the block allocated
// (B and the split copies of the radix-4 records), the creation buffer T and work memory W.
struct FftSizes {
    int64_t tableBytes;
    int64_t blockBytes;
    int64_t initBytes;
    int64_t workBytes;
};
FftSizes fftSizesForOrder(int32_t order);
int64_t fftWholeRecordsOffset(int32_t order);

// The records of the whole length (orders 6..FFT_MAX_WHOLE_ORDER): kernelTwiddles up to order
// 10, the table behind the others above.
inline const double* fftWholeRecords(const FftSpec* spec, int32_t order) {
    if (order <= FFT_MAX_KERNEL_ORDER) return spec->kernelTwiddles;
    return reinterpret_cast<const double*>(static_cast<const unsigned char*>(spec->block) +
                                           fftWholeRecordsOffset(order));
}
