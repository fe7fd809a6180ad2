// The bit-reversal list and the permutation that brings a transform's input into the order the
// radix-4 kernel reads.
#include <cstddef>
#include <cstring>

#include "dsp/fft_internal.h"
#include "dsp/fft_kernel_set.h"

namespace {

int32_t reverseBits(int32_t value, int32_t bits) {
    int32_t result = 0;
    for (int32_t b = 0; b < bits; ++b) {
        result = (result << 1) | ((value >> b) & 1);
    }
    return result;
}

}  // namespace

void fftBuildBitRevPairs(int32_t* pairs, int32_t order) {
    const int32_t quarter = (int32_t{1} << order) / 4;
    const int32_t bits = order - 2;
    int32_t n = 0;
    for (int32_t k = 1; k < quarter; ++k) {
        const int32_t r = reverseBits(k, bits);
        if (k < r) {
            pairs[n++] = 4 * k;
            pairs[n++] = 4 * r;
        }
    }
    pairs[n++] = 0;
    for (int32_t k = quarter - 1; k >= 1; --k) {
        if (reverseBits(k, bits) == k) pairs[n++] = 4 * k;
    }
    pairs[n] = 0;
}

namespace {

#include "dsp/fft_bit_reverse_tiles.inc"

// Index i = 2k + e0 + (N/2) e1 goes to 2 rev(k) + e1 + (N/2) e0.
inline void swapPair(Complex64* x, ptrdiff_t half, ptrdiff_t a, ptrdiff_t b) {
    Complex64 t = x[a];
    x[a] = x[b];
    x[b] = t;
    t = x[a + 1];
    x[a + 1] = x[half + b];
    x[half + b] = t;
    t = x[half + a];
    x[half + a] = x[b + 1];
    x[b + 1] = t;
    t = x[half + a + 1];
    x[half + a + 1] = x[half + b + 1];
    x[half + b + 1] = t;
}

// A self-reversed k: only the two cross terms move.
inline void swapSelf(Complex64* x, ptrdiff_t half, ptrdiff_t a) {
    const Complex64 t = x[a + 1];
    x[a + 1] = x[half + a];
    x[half + a] = t;
}

inline void copyPair(const Complex64* src, Complex64* dst, ptrdiff_t half, ptrdiff_t a,
                     ptrdiff_t b) {
    dst[b] = src[a];
    dst[half + b] = src[a + 1];
    dst[b + 1] = src[half + a];
    dst[half + b + 1] = src[half + a + 1];
    dst[a] = src[b];
    dst[half + a] = src[b + 1];
    dst[a + 1] = src[half + b];
    dst[half + a + 1] = src[half + b + 1];
}

inline void copySelf(const Complex64* src, Complex64* dst, ptrdiff_t half, ptrdiff_t a) {
    dst[a] = src[a];
    dst[half + a] = src[a + 1];
    dst[a + 1] = src[half + a];
    dst[half + a + 1] = src[half + a + 1];
}

}  // namespace

void fftBitRevSwapPairs(Complex64* x, int32_t order, const int32_t* pairs) {
    const ptrdiff_t half = ptrdiff_t{1} << (order - 1);
    if (order >= kFirstTiledBitRevOrder) {
        walkBitReversalTiles(
            order,
            [x, half](uint32_t k, uint32_t c) {
                swapPair(x, half, 2 * static_cast<ptrdiff_t>(k), 2 * static_cast<ptrdiff_t>(c));
            },
            [x, half](uint32_t k) { swapSelf(x, half, 2 * static_cast<ptrdiff_t>(k)); });
        return;
    }
    for (; *pairs != 0; pairs += 2) swapPair(x, half, pairs[0] / 2, pairs[1] / 2);
    // k = 0 first, then the third part of the list.
    ptrdiff_t a = 0;
    do {
        swapSelf(x, half, a);
        ++pairs;
        a = *pairs / 2;
    } while (a != 0);
}

void fftBitRevCopyPairs(const Complex64* src, Complex64* dst, int32_t order, const int32_t* pairs) {
    const ptrdiff_t half = ptrdiff_t{1} << (order - 1);
    if (order >= kFirstTiledBitRevOrder) {
        // A straight copy and the in-place walk on dst beat a scattered copy: the scattered
        // stores would each miss the cache.
        std::memcpy(dst, src, sizeof(Complex64) << order);
        fftBitRevSwapPairs(dst, order, pairs);
        return;
    }
    for (; *pairs != 0; pairs += 2) copyPair(src, dst, half, pairs[0] / 2, pairs[1] / 2);
    ptrdiff_t a = 0;
    do {
        copySelf(src, dst, half, a);
        ++pairs;
        a = *pairs / 2;
    } while (a != 0);
}

void fftBitRevPermute(const Complex64* src, Complex64* dst, int32_t order, const int32_t* pairs) {
    const FftKernelSet& kernels = fftActiveKernels();
    if (src == dst) {
        kernels.bitRevInPlace(dst, order, pairs);
    } else {
        kernels.bitRevCopy(src, dst, order, pairs);
    }
}
