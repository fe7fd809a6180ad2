#pragma once

#include <cstdint>

// Twiddle tables built from one quarter-wave sine table S of order `sineOrder`
// (S[j] = sin(2*pi*j/2^sineOrder), j = 0..2^sineOrder/4). Every stored value is an entry of S
// or its negation.
struct FftSineSource {
    const double* table;
    int32_t order;
};

// Fills S for an order of 11 or more: sines below the octant, cosines of the complement above.
void fftComputeSineTable(double* table, int32_t order);

// Radix-4 kernel records for length 2^lengthOrder: 2^lengthOrder/4 + 1 records of
// (w^k, w^2k, w^3k), w = e^(-2*pi*i/2^lengthOrder).
void fftBuildKernelRecords(double* out, int32_t lengthOrder, FftSineSource sine);
inline int64_t fftKernelRecordBytes(int32_t lengthOrder) {
    return ((int64_t{1} << lengthOrder) / 4 + 1) * 48;
}

// 512 entries e^(-2*pi*i*k/2048) of the radix-2 stage of the order-11 scheme.
void fftBuildCombineTwiddles(double* out, FftSineSource sine);
inline constexpr int64_t FFT_COMBINE_TWIDDLE_BYTES = 512 * 16;

// Level twiddle records of a split level of order levelOrder taking off splitBits: for each group
// of four columns k and each row i, e^(-2*pi*i*(k + j)*rev(i)/2^levelOrder), j = 0..3.
void fftBuildLevelTwiddles(double* out, int32_t levelOrder, int32_t splitBits, FftSineSource sine);
inline int64_t fftLevelTwiddleBytes(int32_t levelOrder) {
    return (int64_t{1} << levelOrder) * 16;
}
