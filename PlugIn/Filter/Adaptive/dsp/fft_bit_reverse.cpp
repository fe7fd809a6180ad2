// The bit-reversal list and the permutation that brings a transform's input into the order the
// radix-4 kernel reads.
#include <cstddef>

#include "fft_internal.h"
#include "fft_kernel_set.h"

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

// Index i = 2k + e0 + (N/2) e1 goes to 2 rev(k) + e1 + (N/2) e0.
void fftBitRevSwapPairs(Complex64* x, int32_t order, const int32_t* pairs) {
    const ptrdiff_t half = ptrdiff_t{1} << (order - 1);
    for (; *pairs != 0; pairs += 2) {
        const ptrdiff_t a = pairs[0] / 2;
        const ptrdiff_t b = pairs[1] / 2;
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
    // Self-reversed k (k = 0 first): only the two cross terms move.
    ptrdiff_t a = 0;
    do {
        const Complex64 t = x[a + 1];
        x[a + 1] = x[half + a];
        x[half + a] = t;
        ++pairs;
        a = *pairs / 2;
    } while (a != 0);
}

void fftBitRevCopyPairs(const Complex64* src, Complex64* dst, int32_t order, const int32_t* pairs) {
    const ptrdiff_t half = ptrdiff_t{1} << (order - 1);
    for (; *pairs != 0; pairs += 2) {
        const ptrdiff_t a = pairs[0] / 2;
        const ptrdiff_t b = pairs[1] / 2;
        dst[b] = src[a];
        dst[half + b] = src[a + 1];
        dst[b + 1] = src[half + a];
        dst[half + b + 1] = src[half + a + 1];
        dst[a] = src[b];
        dst[half + a] = src[b + 1];
        dst[a + 1] = src[half + b];
        dst[half + a + 1] = src[half + b + 1];
    }
    ptrdiff_t a = 0;
    do {
        dst[a] = src[a];
        dst[half + a] = src[a + 1];
        dst[a + 1] = src[half + a];
        dst[half + a + 1] = src[half + a + 1];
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
