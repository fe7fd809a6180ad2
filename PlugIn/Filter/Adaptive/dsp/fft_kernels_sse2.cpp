// The SSE2 kernel set: one complex value per 128-bit register. The baseline of every build.
#include <emmintrin.h>

#include <cstddef>

#include "fft_kernel_set.h"
#include "fft_twiddles.h"

namespace {

struct Sse2Ops {
    static constexpr int32_t kWidth = 1;
    using V = __m128d;
    static V load(const Complex64* p) { return _mm_loadu_pd(&p->re); }
    static void store(Complex64* p, V v) { _mm_storeu_pd(&p->re, v); }
    static V add(V a, V b) { return _mm_add_pd(a, b); }
    static V sub(V a, V b) { return _mm_sub_pd(a, b); }
    static V swap(V a) { return _mm_shuffle_pd(a, a, 1); }
    // w holds (wr, wi); the products are rounded as the plain f64 formula.
    static V mul(V a, V w) {
        const V wr = _mm_unpacklo_pd(w, w);
        const V wi = _mm_unpackhi_pd(w, w);
        return _mm_add_pd(_mm_mul_pd(a, wr),
                          _mm_xor_pd(_mm_mul_pd(swap(a), wi), _mm_set_pd(0.0, -0.0)));
    }
    static V mulConj(V a, V w) {
        const V wr = _mm_unpacklo_pd(w, w);
        const V wi = _mm_unpackhi_pd(w, w);
        return _mm_add_pd(_mm_mul_pd(a, wr),
                          _mm_xor_pd(_mm_mul_pd(swap(a), wi), _mm_set_pd(-0.0, 0.0)));
    }
    // With the factor's real and imaginary parts already spread over the lanes.
    static V mulSplit(V a, V re, V im) {
        return _mm_add_pd(_mm_mul_pd(a, re),
                          _mm_xor_pd(_mm_mul_pd(swap(a), im), _mm_set_pd(0.0, -0.0)));
    }
    static V mulConjSplit(V a, V re, V im) {
        return _mm_add_pd(_mm_mul_pd(a, re),
                          _mm_xor_pd(_mm_mul_pd(swap(a), im), _mm_set_pd(-0.0, 0.0)));
    }
    static V loadSplit(const double* p) { return _mm_loadu_pd(p); }
    static V rotFwd(V a) { return _mm_xor_pd(swap(a), _mm_set_pd(-0.0, 0.0)); }
    static V rotInv(V a) { return _mm_xor_pd(swap(a), _mm_set_pd(0.0, -0.0)); }
    static V twiddles(const double* r, ptrdiff_t) { return _mm_loadu_pd(r); }
    static V broadcastPart(const double* p) { return _mm_load1_pd(p); }
    static V scale(V a, double f) { return _mm_mul_pd(a, _mm_set1_pd(f)); }
    static V prod(V a, V b) { return _mm_mul_pd(a, b); }
    static V quot(V a, V b) { return _mm_div_pd(a, b); }
    static V set(double v) { return _mm_set1_pd(v); }
    static V reverse(V a) { return a; }
    static V conj(V a) { return _mm_xor_pd(a, _mm_set_pd(-0.0, 0.0)); }
    static V magDup(V a) {
        const V sq = _mm_mul_pd(a, a);
        return _mm_add_pd(sq, swap(sq));
    }
    static V loadRealDup(const double* p) { return _mm_load1_pd(p); }
    static void storeRealDup(double* p, V v) { _mm_store_sd(p, v); }
};

#include "fft_kernels_simd.inc"

}  // namespace

const FftKernelSet fftKernelsSse2 = {
    "sse2",
    radix4<Sse2Ops, false>,
    radix4<Sse2Ops, true>,
    firstStageCopy<false>,
    firstStageCopy<true>,
    scale<Sse2Ops>,
    combine<Sse2Ops, false>,
    combine<Sse2Ops, true>,
    columnPass<Sse2Ops, false>,
    columnPass<Sse2Ops, true>,
    fftBitRevSwapPairs,
    fftBitRevCopyPairs,
    realPass<Sse2Ops, false>,
    realPass<Sse2Ops, true>,
    binPower<Sse2Ops>,
};
