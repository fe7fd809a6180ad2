// The AVX2 + FMA kernel set: two complex values per 256-bit register. Compiled with -mavx2
// -mfma and chosen at run time only on processors that have both.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "fft_kernel_set.h"
#include "fft_twiddles.h"

namespace {

struct Avx2Ops {
    static constexpr int32_t kWidth = 2;
    using V = __m256d;
    static V load(const Complex64* p) { return _mm256_loadu_pd(&p->re); }
    static void store(Complex64* p, V v) { _mm256_storeu_pd(&p->re, v); }
    static V add(V a, V b) { return _mm256_add_pd(a, b); }
    static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
    static V swap(V a) { return _mm256_permute_pd(a, 0x5); }
    // (ar wr - ai wi, ai wr + ar wi) with one rounding of each fused product-sum.
    static V mul(V a, V w) {
        const V wr = _mm256_movedup_pd(w);
        const V wi = _mm256_permute_pd(w, 0xF);
        return _mm256_fmaddsub_pd(a, wr, _mm256_mul_pd(swap(a), wi));
    }
    static V mulConj(V a, V w) {
        const V wr = _mm256_movedup_pd(w);
        const V wi = _mm256_permute_pd(w, 0xF);
        return _mm256_fmsubadd_pd(a, wr, _mm256_mul_pd(swap(a), wi));
    }
    // With the factor's real and imaginary parts already spread over the lanes.
    static V mulSplit(V a, V re, V im) {
        return _mm256_fmaddsub_pd(a, re, _mm256_mul_pd(swap(a), im));
    }
    static V mulConjSplit(V a, V re, V im) {
        return _mm256_fmsubadd_pd(a, re, _mm256_mul_pd(swap(a), im));
    }
    static V loadSplit(const double* p) { return _mm256_loadu_pd(p); }
    static V rotFwd(V a) { return _mm256_xor_pd(swap(a), _mm256_set_pd(-0.0, 0.0, -0.0, 0.0)); }
    static V rotInv(V a) { return _mm256_xor_pd(swap(a), _mm256_set_pd(0.0, -0.0, 0.0, -0.0)); }
    static V twiddles(const double* r, ptrdiff_t stride) {
        if (stride == 2) return _mm256_loadu_pd(r);
        return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(r)),
                                    _mm_loadu_pd(r + stride), 1);
    }
    static V broadcastPart(const double* p) { return _mm256_broadcast_sd(p); }
    static V scale(V a, double f) { return _mm256_mul_pd(a, _mm256_set1_pd(f)); }
    static V prod(V a, V b) { return _mm256_mul_pd(a, b); }
    static V quot(V a, V b) { return _mm256_div_pd(a, b); }
    static V set(double v) { return _mm256_set1_pd(v); }
    static V reverse(V a) { return _mm256_permute2f128_pd(a, a, 1); }
    static V conj(V a) { return _mm256_xor_pd(a, _mm256_set_pd(-0.0, 0.0, -0.0, 0.0)); }
    static V magDup(V a) {
        const V sq = _mm256_mul_pd(a, a);
        return _mm256_hadd_pd(sq, sq);
    }
    static V loadRealDup(const double* p) {
        return _mm256_permute4x64_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p)), 0x50);
    }
    static void storeRealDup(double* p, V v) {
        _mm_storeu_pd(p, _mm256_castpd256_pd128(_mm256_permute4x64_pd(v, 0x08)));
    }
};

#include "fft_kernels_simd.inc"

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

#include "fft_bit_reverse_tiles.inc"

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
    binPower<Avx2Ops>,
};
