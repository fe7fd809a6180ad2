// The SSE2 loops of filter_bins.h: one complex value per 128-bit register.
#include <emmintrin.h>

#include "bin_ops.h"
#include "filter_bins_kernels.h"

namespace {

inline __m128d swapParts(__m128d a) {
    return _mm_shuffle_pd(a, a, 1);
}

void mulTo(const Complex64* a, const Complex64* b, Complex64* dst, int32_t count) {
    // _mm_set_pd takes the high lane first, so -0.0 sits in the low lane, and the XOR flips the
    // sign of the real part alone.
    const __m128d negateRe = _mm_set_pd(0.0, -0.0);
    for (int32_t i = 0; i < count; ++i) {
        const __m128d x = _mm_loadu_pd(&a[i].re);
        const __m128d y = _mm_loadu_pd(&b[i].re);
        const __m128d yr = _mm_unpacklo_pd(y, y);
        const __m128d yi = _mm_unpackhi_pd(y, y);
        // (xr yr - xi yi, xi yr + xr yi)
        const __m128d cross = _mm_xor_pd(_mm_mul_pd(swapParts(x), yi), negateRe);
        // For (1, 2) times (3, 4): x yr is (3, 6), cross is (-8, 4), and the sum is (-5, 10).
        _mm_storeu_pd(&dst[i].re, _mm_add_pd(_mm_mul_pd(x, yr), cross));
    }
}

// Two bins at a time, so that one division gives two steps.
void gradient(const Complex64* x, Complex64* e, double* power, int32_t count, double mu) {
    // The mirror of the mask in mulTo: here the imaginary lane changes sign, which conjugates x.
    const __m128d negateIm = _mm_set_pd(-0.0, 0.0);
    const __m128d newWeight = _mm_set1_pd(DSP_POWER_NEW_WEIGHT);
    const __m128d oldWeight = _mm_set1_pd(DSP_POWER_OLD_WEIGHT);
    const __m128d regularisation = _mm_set1_pd(DSP_POWER_REGULARISATION);
    const __m128d step = _mm_set1_pd(mu);
    // e conj(x) = (er xr + ei xi, ei xr - er xi)
    const auto mulConj = [negateIm](__m128d ev, __m128d xv) {
        const __m128d xr = _mm_unpacklo_pd(xv, xv);
        const __m128d xi = _mm_unpackhi_pd(xv, xv);
        const __m128d cross = _mm_xor_pd(_mm_mul_pd(swapParts(ev), xi), negateIm);
        return _mm_add_pd(_mm_mul_pd(ev, xr), cross);
    };
    int32_t i = 0;
    for (; i + 2 <= count; i += 2) {
        const __m128d x0 = _mm_loadu_pd(&x[i].re);
        const __m128d x1 = _mm_loadu_pd(&x[i + 1].re);
        const __m128d squares0 = _mm_mul_pd(x0, x0);
        const __m128d squares1 = _mm_mul_pd(x1, x1);
        // (re^2 + im^2) of both bins, in the order the parts are added one by one.
        const __m128d magnitude =
            _mm_add_pd(_mm_unpacklo_pd(squares0, squares1), _mm_unpackhi_pd(squares0, squares1));
        const __m128d p = _mm_add_pd(_mm_mul_pd(newWeight, magnitude),
                                     _mm_mul_pd(oldWeight, _mm_loadu_pd(power + i)));
        _mm_storeu_pd(power + i, p);
        // The lanes hold the steps of bins i and i + 1; each is spread below over both parts of
        // its own bin.
        const __m128d s = _mm_div_pd(step, _mm_add_pd(p, regularisation));
        _mm_storeu_pd(&e[i].re,
                      _mm_mul_pd(mulConj(_mm_loadu_pd(&e[i].re), x0), _mm_unpacklo_pd(s, s)));
        _mm_storeu_pd(&e[i + 1].re,
                      _mm_mul_pd(mulConj(_mm_loadu_pd(&e[i + 1].re), x1), _mm_unpackhi_pd(s, s)));
    }
    // At most one bin is left. All three pointers advance with i, since running a finished bin
    // again would update its power twice and overwrite its gradient.
    if (i < count) {
        filterBinKernelsScalar.gradient(x + i, e + i, power + i, count - i, mu);
    }
}

// x - x is 0 (an ordered equality) for every finite x and NaN otherwise.
inline __m128d finiteMask(__m128d x) {
    // All ones in a finite lane and zeros in the other case, ready to be used as an AND mask.
    return _mm_cmpeq_pd(_mm_sub_pd(x, x), _mm_setzero_pd());
}

inline __m128d magnitude(__m128d x) {
    // -0.0 has only the sign bit set, so the and-not clears the sign and keeps the rest.
    return _mm_andnot_pd(_mm_set1_pd(-0.0), x);
}

double admit(const double* in, double* out, int32_t count) {
    __m128d peak = _mm_setzero_pd();
    int32_t i = 0;
    for (; i + 2 <= count; i += 2) {
        const __m128d x = _mm_loadu_pd(in + i);
        // A lane that is not finite becomes +0.0, so no NaN reaches the maximum below.
        const __m128d v = _mm_and_pd(x, finiteMask(x));
        _mm_storeu_pd(out + i, v);
        peak = _mm_max_pd(peak, magnitude(v));
    }
    double lanes[2];
    _mm_storeu_pd(lanes, peak);
    // The scalar loop takes the odd last sample, or none and returns 0. With 5 samples, the lanes
    // hold the peaks of samples 0, 2 and 1, 3, and this call covers sample 4.
    double result = filterBinKernelsScalar.admit(in + i, out + i, count - i);
    for (double lane : lanes) result = lane > result ? lane : result;
    return result;
}

bool subtract(const double* desired, double* y, double* error, int32_t count, double bound) {
    const __m128d limit = _mm_set1_pd(bound);
    __m128d within = _mm_cmpeq_pd(limit, limit);  // all ones unless bound is NaN
    int32_t i = 0;
    for (; i + 2 <= count; i += 2) {
        // Both inputs are loaded before y is overwritten with the difference.
        const __m128d e = _mm_sub_pd(_mm_loadu_pd(desired + i), _mm_loadu_pd(y + i));
        _mm_storeu_pd(error + i, e);
        _mm_storeu_pd(y + i, e);
        // The ordered comparison is false for NaN, and a lane once cleared stays cleared.
        within = _mm_and_pd(within, _mm_cmple_pd(magnitude(e), limit));
    }
    // Called before the return expression on purpose: placed after the && it would be skipped once
    // a vector lane had failed, leaving the last error and y unwritten.
    const bool tail =
        filterBinKernelsScalar.subtract(desired + i, y + i, error + i, count - i, bound);
    // movemask gathers one bit per lane, so 3 means that both lanes stayed within the bound.
    return _mm_movemask_pd(within) == 3 && tail;
}

bool allFinite(const double* values, int32_t count) {
    // Starts as all ones, so fewer than two values leave the answer to the scalar call.
    __m128d all = _mm_cmpeq_pd(_mm_setzero_pd(), _mm_setzero_pd());
    int32_t i = 0;
    for (; i + 2 <= count; i += 2) all = _mm_and_pd(all, finiteMask(_mm_loadu_pd(values + i)));
    // Here the tail call may be skipped by the &&, because it only reads.
    return _mm_movemask_pd(all) == 3 && filterBinKernelsScalar.allFinite(values + i, count - i);
}

void addTo(const double* increment, double* values, int32_t count) {
    int32_t i = 0;
    for (; i + 2 <= count; i += 2) {
        _mm_storeu_pd(values + i,
                      _mm_add_pd(_mm_loadu_pd(values + i), _mm_loadu_pd(increment + i)));
    }
    // With an even count this passes zero values and the scalar loop does nothing.
    filterBinKernelsScalar.addTo(increment + i, values + i, count - i);
}

}  // namespace

// The AVX2 loops call this table for their tails, so a change here also affects that level.
const FilterBinKernels filterBinKernelsSse2 = {mulTo, gradient, admit, subtract, allFinite, addTo};
