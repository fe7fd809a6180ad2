// The AVX2 + FMA loops of filter_bins.h: two complex values per 256-bit register. Compiled with
// -mavx2 -mfma and used only with the FFT's AVX2 kernel set.
#include <immintrin.h>

#include "bin_ops.h"
#include "filter_bins_kernels.h"

namespace {

inline __m256d swapParts(__m256d a) {
    return _mm256_permute_pd(a, 0x5);
}

// a b with one rounding of each fused product-sum: (ar br - ai bi, ai br + ar bi).
inline __m256d mul(__m256d a, __m256d b) {
    const __m256d br = _mm256_movedup_pd(b);
    const __m256d bi = _mm256_permute_pd(b, 0xF);
    return _mm256_fmaddsub_pd(a, br, _mm256_mul_pd(swapParts(a), bi));
}

// a conj(b) = (ar br + ai bi, ai br - ar bi).
inline __m256d mulConj(__m256d a, __m256d b) {
    const __m256d br = _mm256_movedup_pd(b);
    const __m256d bi = _mm256_permute_pd(b, 0xF);
    return _mm256_fmsubadd_pd(a, br, _mm256_mul_pd(swapParts(a), bi));
}

void mulTo(const Complex64* a, const Complex64* b, Complex64* dst, int32_t count) {
    int32_t i = 0;
    for (; i + 2 <= count; i += 2) {
        _mm256_storeu_pd(&dst[i].re, mul(_mm256_loadu_pd(&a[i].re), _mm256_loadu_pd(&b[i].re)));
    }
    if (i < count) {
        filterBinKernelsSse2.mulTo(a + i, b + i, dst + i, count - i);
    }
}

// Four bins at a time, so that one division gives four steps.
void gradient(const Complex64* x, Complex64* e, double* power, int32_t count, double mu) {
    const __m256d newWeight = _mm256_set1_pd(DSP_POWER_NEW_WEIGHT);
    const __m256d oldWeight = _mm256_set1_pd(DSP_POWER_OLD_WEIGHT);
    const __m256d regularisation = _mm256_set1_pd(DSP_POWER_REGULARISATION);
    const __m256d step = _mm256_set1_pd(mu);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256d x01 = _mm256_loadu_pd(&x[i].re);
        const __m256d x23 = _mm256_loadu_pd(&x[i + 2].re);
        // hadd gives |x0|^2, |x2|^2, |x1|^2, |x3|^2; the permutation puts them in order.
        const __m256d magnitude = _mm256_permute4x64_pd(
            _mm256_hadd_pd(_mm256_mul_pd(x01, x01), _mm256_mul_pd(x23, x23)), 0xD8);
        const __m256d p = _mm256_add_pd(_mm256_mul_pd(newWeight, magnitude),
                                        _mm256_mul_pd(oldWeight, _mm256_loadu_pd(power + i)));
        _mm256_storeu_pd(power + i, p);
        const __m256d s = _mm256_div_pd(step, _mm256_add_pd(p, regularisation));
        const __m256d s01 = _mm256_permute4x64_pd(s, 0x50);  // s0 s0 s1 s1
        const __m256d s23 = _mm256_permute4x64_pd(s, 0xFA);  // s2 s2 s3 s3
        _mm256_storeu_pd(&e[i].re, _mm256_mul_pd(mulConj(_mm256_loadu_pd(&e[i].re), x01), s01));
        _mm256_storeu_pd(&e[i + 2].re,
                         _mm256_mul_pd(mulConj(_mm256_loadu_pd(&e[i + 2].re), x23), s23));
    }
    // Then two bins (one division for two steps), then the SSE2 loop for a last one: the
    // products of every bin but that one fused as above.
    for (; i + 2 <= count; i += 2) {
        const __m256d xv = _mm256_loadu_pd(&x[i].re);
        const __m256d squares = _mm256_mul_pd(xv, xv);
        const __m256d magnitude = _mm256_hadd_pd(squares, squares);  // |x0|^2 twice, |x1|^2 twice
        const __m256d old = _mm256_permute4x64_pd(_mm256_castpd128_pd256(_mm_loadu_pd(power + i)),
                                                  0x50);  // p0 p0 p1 p1
        const __m256d p =
            _mm256_add_pd(_mm256_mul_pd(newWeight, magnitude), _mm256_mul_pd(oldWeight, old));
        _mm_storeu_pd(power + i, _mm256_castpd256_pd128(_mm256_permute4x64_pd(p, 0x08)));
        const __m256d s = _mm256_div_pd(step, _mm256_add_pd(p, regularisation));
        _mm256_storeu_pd(&e[i].re, _mm256_mul_pd(mulConj(_mm256_loadu_pd(&e[i].re), xv), s));
    }
    if (i < count) {
        filterBinKernelsSse2.gradient(x + i, e + i, power + i, count - i, mu);
    }
}

// x - x is 0 (an ordered equality) for every finite x and NaN otherwise.
inline __m256d finiteMask(__m256d x) {
    return _mm256_cmp_pd(_mm256_sub_pd(x, x), _mm256_setzero_pd(), _CMP_EQ_OQ);
}

inline __m256d magnitude(__m256d x) {
    return _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
}

double admit(const double* in, double* out, int32_t count) {
    __m256d peak = _mm256_setzero_pd();
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256d x = _mm256_loadu_pd(in + i);
        const __m256d v = _mm256_and_pd(x, finiteMask(x));
        _mm256_storeu_pd(out + i, v);
        peak = _mm256_max_pd(peak, magnitude(v));
    }
    double lanes[4];
    _mm256_storeu_pd(lanes, peak);
    double result = filterBinKernelsSse2.admit(in + i, out + i, count - i);
    for (double lane : lanes) result = lane > result ? lane : result;
    return result;
}

bool subtract(const double* desired, double* y, double* error, int32_t count, double bound) {
    const __m256d limit = _mm256_set1_pd(bound);
    __m256d within = _mm256_cmp_pd(limit, limit, _CMP_EQ_OQ);  // all ones unless bound is NaN
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256d e = _mm256_sub_pd(_mm256_loadu_pd(desired + i), _mm256_loadu_pd(y + i));
        _mm256_storeu_pd(error + i, e);
        _mm256_storeu_pd(y + i, e);
        within = _mm256_and_pd(within, _mm256_cmp_pd(magnitude(e), limit, _CMP_LE_OQ));
    }
    const bool tail =
        filterBinKernelsSse2.subtract(desired + i, y + i, error + i, count - i, bound);
    return _mm256_movemask_pd(within) == 15 && tail;
}

bool allFinite(const double* values, int32_t count) {
    __m256d all = _mm256_cmp_pd(_mm256_setzero_pd(), _mm256_setzero_pd(), _CMP_EQ_OQ);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4)
        all = _mm256_and_pd(all, finiteMask(_mm256_loadu_pd(values + i)));
    return _mm256_movemask_pd(all) == 15 && filterBinKernelsSse2.allFinite(values + i, count - i);
}

void addTo(const double* increment, double* values, int32_t count) {
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        _mm256_storeu_pd(
            values + i, _mm256_add_pd(_mm256_loadu_pd(values + i), _mm256_loadu_pd(increment + i)));
    }
    filterBinKernelsSse2.addTo(increment + i, values + i, count - i);
}

}  // namespace

const FilterBinKernels filterBinKernelsAvx2 = {mulTo, gradient, admit, subtract, allFinite, addTo};
