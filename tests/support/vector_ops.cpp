// The plain element-wise operations the tests compare the filter's loops with.
#include "tests/support/vector_ops.h"

#include <cstring>

int32_t dspAddInPlace(const Complex64* src, Complex64* srcdst, int32_t len) {
    if (len <= 0) return DSP_STATUS_BAD_LENGTH;
    if (src == nullptr || srcdst == nullptr) return DSP_STATUS_NULL_POINTER;
    // Both arrays as 2 * len f64 values, added pairwise.
    const double* s = &src->re;
    double* d = &srcdst->re;
    const int64_t count = 2 * static_cast<int64_t>(len);
    for (int64_t j = 0; j < count; ++j) d[j] += s[j];
    return DSP_STATUS_OK;
}

int32_t dspMulInPlace(const Complex64* src, Complex64* srcdst, int32_t len) {
    if (src == nullptr || srcdst == nullptr) return DSP_STATUS_NULL_POINTER;
    if (len <= 0) return DSP_STATUS_BAD_LENGTH;
    for (int32_t i = 0; i < len; ++i) {
        // Both operands are read before the store, so src may be srcdst.
        const Complex64 d = srcdst[i];
        const Complex64 s = src[i];
        const double re = d.re * s.re - d.im * s.im;
        const double im = d.im * s.re + d.re * s.im;
        srcdst[i] = {re, im};
    }
    return DSP_STATUS_OK;
}

namespace {

// Flips the sign bit, so +0.0 becomes -0.0 and NaNs keep their payload.
inline double negate(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    bits ^= uint64_t{1} << 63;
    std::memcpy(&v, &bits, sizeof bits);
    return v;
}

inline void conjugateOne(const Complex64& s, Complex64& d) {
    const double im = s.im;
    d.re = s.re;
    d.im = negate(im);
}

}  // namespace

int32_t dspConj(const Complex64* src, Complex64* dst, int32_t len) {
    if (src == nullptr || dst == nullptr) return DSP_STATUS_NULL_POINTER;
    if (len <= 0) return DSP_STATUS_BAD_LENGTH;
    int32_t i = 0;
    for (; i + 4 <= len; i += 4) {
        conjugateOne(src[i], dst[i]);
        conjugateOne(src[i + 1], dst[i + 1]);
        conjugateOne(src[i + 2], dst[i + 2]);
        conjugateOne(src[i + 3], dst[i + 3]);
    }
    for (; i < len; ++i) conjugateOne(src[i], dst[i]);
    return DSP_STATUS_OK;
}
