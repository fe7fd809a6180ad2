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
//
// Behind the records, at fftSplitTwiddleOffset doubles from their start, the vector kernels
// find the same factors once more, laid out for loading without shuffles: for every twiddled
// stage of size 4q in the order the kernel runs them (q = 4 or 8, times 4 while q < M) and
// every pair k = 2p, 2p + 1, 24 values: for j = 1..3 the real parts (re w^jk, re w^jk,
// re w^j(k+1), re w^j(k+1)), then the imaginary parts in the same pattern.
//
// These layout helpers have internal linkage: the kernel files compiled for wider instruction
// sets use them too, and no copy of theirs may stand in for the baseline's.
void fftBuildKernelRecords(double* out, int32_t lengthOrder, FftSineSource sine);
static inline int64_t fftKernelRecordCount(int32_t lengthOrder) {
    return (int64_t{1} << lengthOrder) / 4 + 1;
}
// In doubles, rounded up to a 64-byte boundary.
static inline int64_t fftSplitTwiddleOffset(int32_t lengthOrder) {
    return (6 * fftKernelRecordCount(lengthOrder) + 7) & ~int64_t{7};
}
static inline int32_t fftFirstTwiddledStage(int32_t lengthOrder) {
    return lengthOrder % 2 == 1 ? 8 : 4;
}
static inline int64_t fftSplitTwiddleDoubles(int32_t lengthOrder) {
    int64_t total = 0;
    for (int64_t q = fftFirstTwiddledStage(lengthOrder); q < (int64_t{1} << lengthOrder); q *= 4) {
        total += 12 * q;
    }
    return total;
}
// Behind the split copy, at fftQuadTwiddleOffset doubles, the factors once more for kernels that
// hold four columns' real parts in one register and their imaginary parts in another: for every
// twiddled stage (as above) and every quad k = 4p .. 4p + 3, 24 values: for j = 1..3 the real
// parts re w^j(k + l), l = 0..3, then the imaginary parts.
static inline int64_t fftQuadTwiddleOffset(int32_t lengthOrder) {
    return (fftSplitTwiddleOffset(lengthOrder) + fftSplitTwiddleDoubles(lengthOrder) + 7) &
           ~int64_t{7};
}
static inline int64_t fftKernelRecordBytes(int32_t lengthOrder) {
    return 8 * (fftQuadTwiddleOffset(lengthOrder) + fftSplitTwiddleDoubles(lengthOrder) / 2);
}

// The whole-length records above order 10 (only the codelets that run such a length in one
// piece read them): the four records 0, M/16, M/8 and 3M/16, then the quad copy at
// fftQuadCopyOffset.
void fftBuildWholeRecords(double* out, int32_t lengthOrder, FftSineSource sine);
static inline int64_t fftQuadCopyOffset(int32_t lengthOrder) {
    return lengthOrder <= 10 ? fftQuadTwiddleOffset(lengthOrder) : 24;
}
static inline int64_t fftWholeRecordBytes(int32_t lengthOrder) {
    return 8 * (24 + fftSplitTwiddleDoubles(lengthOrder) / 2);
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
