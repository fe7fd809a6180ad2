#pragma once

#include <cstdint>

#include "dsp/complex64.h"

// Unrolled leaf passes and fused two-stage (radix-16) passes, for the kernel sets that have
// them. They compute the radix-4 kernel's transform with the same factors (the records and their
// quad copy, fft_twiddles.h), in fewer passes over the data and with the values held in split
// form (four real parts, then four imaginary parts) between the passes:
// - the leaf pass does the first stage (even orders) or the first and the radix-2 stage (odd
//   orders) of a kernel of length 2^m on each group of 4 or 8 values;
// - each later pass does two radix-4 stages at once, and one radix-4 stage finishes the orders
//   that need it (8, 9, 12, 13, 16, 17); the last pass writes interleaved values again.
// The out-of-place leaf reads its inputs straight from the natural-order source (the
// bit-reversal is folded into its loads); the in-place one reads a bit-reversed array. Both do
// the same arithmetic, so in-place and out-of-place transforms agree to the bit.
struct FftCodelets {
    // A whole transform of order 6..17 (natural order in and out; up to order 10 src may equal
    // dst, then a 16 KiB copy on the stack holds the intermediate values), inputs multiplied by
    // factor unless it is 1. records: the kernel records of that length.
    void (*kernelFwd)(const Complex64* src, Complex64* dst, int32_t order, const double* records,
                      double factor);
    void (*kernelInv)(const Complex64* src, Complex64* dst, int32_t order, const double* records,
                      double factor);
    // dst = the bit-reversed order-`order` source with the leaf pass of kernels of order
    // leafOrder (6..10, records of that length) done on every piece; src != dst.
    void (*leafCopyFwd)(const Complex64* src, Complex64* dst, int32_t order, int32_t leafOrder,
                        const double* records, double factor);
    void (*leafCopyInv)(const Complex64* src, Complex64* dst, int32_t order, int32_t leafOrder,
                        const double* records, double factor);
    // The rest of a kernel of order leafOrder on one piece after leafCopy, in place (the piece
    // holds leafCopy's split values and ends with interleaved ones).
    void (*leafRestFwd)(Complex64* data, int32_t leafOrder, const double* records);
    void (*leafRestInv)(Complex64* data, int32_t leafOrder, const double* records);
    // A whole kernel of order leafOrder (6..17) on a bit-reversed piece, in place.
    void (*leafInPlaceFwd)(Complex64* data, int32_t leafOrder, const double* records,
                           double factor);
    void (*leafInPlaceInv)(Complex64* data, int32_t leafOrder, const double* records,
                           double factor);
    // The column pass of a split level (fft_kernel_set.h) when the codelets have one for that
    // many rows; false (nothing done) otherwise. work: the 64 * rows bytes of the level.
    bool (*columnPassFwd)(Complex64* data, int32_t rows, int32_t columns, const double* level,
                          const double* columnRecords, Complex64* work);
    bool (*columnPassInv)(Complex64* data, int32_t rows, int32_t columns, const double* level,
                          const double* columnRecords, Complex64* work);
};

extern const FftCodelets fftCodeletsAvx2;

// The codelets of the active kernel set, or null when it has none (then the radix-4 kernel of
// the set runs alone).
const FftCodelets* fftActiveCodelets();
