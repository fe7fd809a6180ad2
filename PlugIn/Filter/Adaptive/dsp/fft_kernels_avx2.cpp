// The AVX2 + FMA kernel set: two complex values per 256-bit register. Compiled with -mavx2
// -mfma and chosen at run time only on processors that have both.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "dsp/fft_kernel_set.h"
#include "dsp/fft_twiddles.h"

namespace {

// In this order (not sorted): the helpers every vector set shares, this set's Ops, the loops
// over them.
// clang-format off
#include "dsp/isa_ops_m128.inc"
#include "dsp/isa_ops_avx2.inc"
#include "dsp/fft_kernels_simd.inc"
// clang-format on

// Elements 2k, 2k + 1 and N/2 + 2k, N/2 + 2k + 1 are two adjacent pairs; the permutation sends
// them to (2c, 2c + 1) = (x[2k], x[N/2 + 2k]) and (N/2 + 2c, N/2 + 2c + 1) = (x[2k + 1],
// x[N/2 + 2k + 1]), one 128-bit lane exchange per pair of pairs.
inline void reversedPairs(const Complex64* x, ptrdiff_t half, ptrdiff_t k2, __m256d& low,
                          __m256d& high) {
    const __m256d a = _mm256_loadu_pd(&x[k2].re);
    const __m256d b = _mm256_loadu_pd(&x[half + k2].re);
    low = _mm256_permute2f128_pd(a, b, 0x20);
    high = _mm256_permute2f128_pd(a, b, 0x31);
}

#include "dsp/fft_bit_reverse_tiles.inc"

void bitRevInPlace(Complex64* x, int32_t order, const int32_t* pairs) {
    const ptrdiff_t half = ptrdiff_t{1} << (order - 1);
    const auto swapPair = [x, half](ptrdiff_t a, ptrdiff_t b) {
        __m256d aLow, aHigh, bLow, bHigh;
        reversedPairs(x, half, a, aLow, aHigh);
        reversedPairs(x, half, b, bLow, bHigh);
        _mm256_storeu_pd(&x[b].re, aLow);
        _mm256_storeu_pd(&x[half + b].re, aHigh);
        _mm256_storeu_pd(&x[a].re, bLow);
        _mm256_storeu_pd(&x[half + a].re, bHigh);
    };
    const auto crossSelf = [x, half](ptrdiff_t a) {
        __m256d low, high;
        reversedPairs(x, half, a, low, high);
        _mm256_storeu_pd(&x[a].re, low);
        _mm256_storeu_pd(&x[half + a].re, high);
    };
    if (order >= kFirstTiledBitRevOrder) {
        walkBitReversalTiles(
            order,
            [&](uint32_t k, uint32_t c) {
                swapPair(2 * static_cast<ptrdiff_t>(k), 2 * static_cast<ptrdiff_t>(c));
            },
            [&](uint32_t k) { crossSelf(2 * static_cast<ptrdiff_t>(k)); });
        return;
    }
    for (; *pairs != 0; pairs += 2) swapPair(pairs[0] / 2, pairs[1] / 2);
    ptrdiff_t a = 0;
    do {
        crossSelf(a);
        ++pairs;
        a = *pairs / 2;
    } while (a != 0);
}

void bitRevCopy(const Complex64* src, Complex64* dst, int32_t order, const int32_t* pairs) {
    const ptrdiff_t half = ptrdiff_t{1} << (order - 1);
    const auto copyPair = [src, dst, half](ptrdiff_t a, ptrdiff_t b) {
        __m256d aLow, aHigh, bLow, bHigh;
        reversedPairs(src, half, a, aLow, aHigh);
        reversedPairs(src, half, b, bLow, bHigh);
        _mm256_storeu_pd(&dst[b].re, aLow);
        _mm256_storeu_pd(&dst[half + b].re, aHigh);
        _mm256_storeu_pd(&dst[a].re, bLow);
        _mm256_storeu_pd(&dst[half + a].re, bHigh);
    };
    const auto copySelf = [src, dst, half](ptrdiff_t a) {
        __m256d low, high;
        reversedPairs(src, half, a, low, high);
        _mm256_storeu_pd(&dst[a].re, low);
        _mm256_storeu_pd(&dst[half + a].re, high);
    };
    if (order >= kFirstTiledBitRevOrder) {
        // A straight copy and the in-place walk on dst beat a scattered copy: the scattered
        // stores would each miss the cache.
        const ptrdiff_t values = ptrdiff_t{2} << order;
        for (ptrdiff_t i = 0; i < values; i += 4) {
            _mm256_storeu_pd(&dst->re + i, _mm256_loadu_pd(&src->re + i));
        }
        bitRevInPlace(dst, order, pairs);
        return;
    }
    for (; *pairs != 0; pairs += 2) copyPair(pairs[0] / 2, pairs[1] / 2);
    ptrdiff_t a = 0;
    do {
        copySelf(a);
        ++pairs;
        a = *pairs / 2;
    } while (a != 0);
}

}  // namespace

const FftKernelSet fftKernelsAvx2 = {
    "avx2",
    radix4<Avx2Ops, false>,
    radix4<Avx2Ops, true>,
    firstStageCopy<false>,
    firstStageCopy<true>,
    scale<Avx2Ops>,
    combine<Avx2Ops, false>,
    combine<Avx2Ops, true>,
    columnPass<Avx2Ops, false>,
    columnPass<Avx2Ops, true>,
    bitRevInPlace,
    bitRevCopy,
    realPass<Avx2Ops, false>,
    realPass<Avx2Ops, true>,
};
