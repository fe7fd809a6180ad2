// Argument checks of filter_bins.h, the choice of loops, and the scalar loops.
#include "filter_bins.h"

#include <cmath>

#include "bin_ops.h"
#include "fft_kernel_set.h"
#include "filter_bins_kernels.h"

namespace {

void mulTo(const Complex64* a, const Complex64* b, Complex64* dst, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        // Both factors are copied whole before the store. Writing re straight into dst would spoil
        // the im product when dst is a or b.
        const Complex64 x = a[i];
        const Complex64 y = b[i];
        dst[i] = {x.re * y.re - x.im * y.im, x.im * y.re + x.re * y.im};
    }
}

void gradient(const Complex64* x, Complex64* e, double* power, int32_t count, double mu) {
    for (int32_t i = 0; i < count; ++i) {
        const Complex64 xi = x[i];
        const Complex64 ei = e[i];
        // The new power is formed first and the step uses it, not the old one. The squares are
        // added before weighting, an order the vector loops repeat.
        const double p = DSP_POWER_NEW_WEIGHT * (xi.re * xi.re + xi.im * xi.im) +
                         DSP_POWER_OLD_WEIGHT * power[i];
        power[i] = p;
        // The added constant keeps the divisor above zero for a silent bin: with x and power both
        // 0 the step stays finite and the gradient comes out as 0.
        const double step = mu / (p + DSP_POWER_REGULARISATION);
        // e times conj(x), scaled: e = (1, 0) with x = (3, 4) gives (3, -4) before the step.
        e[i] = {(ei.re * xi.re + ei.im * xi.im) * step, (ei.im * xi.re - ei.re * xi.im) * step};
    }
}

// x - x is 0 for every finite x and NaN otherwise.
inline bool finite(double x) {
    // Infinity minus infinity is NaN, and NaN equals nothing, so both fail here. The test needs
    // IEEE arithmetic; a build that assumes finite maths could fold it to true.
    return x - x == 0.0;
}

double admit(const double* in, double* out, int32_t count) {
    double peak = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const double v = finite(in[i]) ? in[i] : 0.0;
        out[i] = v;
        // The peak is taken from the cleaned value, so it can't become NaN: 1, NaN, -3 is stored
        // as 1, 0, -3 and returns 3.
        peak = std::fabs(v) > peak ? std::fabs(v) : peak;
    }
    return peak;
}

bool subtract(const double* desired, double* y, double* error, int32_t count, double bound) {
    bool within = true;
    for (int32_t i = 0; i < count; ++i) {
        const double e = desired[i] - y[i];
        error[i] = e;
        y[i] = e;
        // No early return: each difference must be stored even after one exceeds the bound. A NaN
        // compares false and so clears the flag.
        within &= std::fabs(e) <= bound;
    }
    return within;
}

bool allFinite(const double* values, int32_t count) {
    // An empty range gives true, which the vector loops rely on when they pass a tail of zero
    // values.
    bool all = true;
    for (int32_t i = 0; i < count; ++i) all &= finite(values[i]);
    return all;
}

void addTo(const double* increment, double* values, int32_t count) {
    for (int32_t i = 0; i < count; ++i) values[i] += increment[i];
}

// The level of the FFT's active kernel set.
const FilterBinKernels& activeKernels() {
    // The set is recognised by its address and looked up on each call, so a switched FFT level
    // takes effect at the next call. A set that is neither of the two below gets the scalar loops.
    const FftKernelSet* fft = &fftActiveKernels();
    if (fft == &fftKernelsAvx2) return filterBinKernelsAvx2;
    if (fft == &fftKernelsSse2) return filterBinKernelsSse2;
    return filterBinKernelsScalar;
}

}  // namespace

// The entries follow the field order of FilterBinKernels. The extern declaration in the header
// gives this const table external linkage.
const FilterBinKernels filterBinKernelsScalar = {mulTo,    gradient,  admit,
                                                 subtract, allFinite, addTo};

int32_t dspBinMulTo(const Complex64* a, const Complex64* b, Complex64* dst, int32_t len) {
    if (a == nullptr || b == nullptr || dst == nullptr) return DSP_STATUS_NULL_POINTER;
    if (len <= 0) return DSP_STATUS_BAD_LENGTH;
    activeKernels().mulTo(a, b, dst, len);
    return DSP_STATUS_OK;
}

int32_t dspBinGradient(const Complex64* x, Complex64* e, double* power, int32_t len, double mu) {
    if (x == nullptr || e == nullptr || power == nullptr) return DSP_STATUS_NULL_POINTER;
    if (len <= 0) return DSP_STATUS_BAD_LENGTH;
    activeKernels().gradient(x, e, power, len, mu);
    return DSP_STATUS_OK;
}

double dspAdmitSamples(const double* in, double* out, int32_t count) {
    return activeKernels().admit(in, out, count);
}

bool dspSubtractBounded(const double* desired, double* y, double* error, int32_t count,
                        double bound) {
    return activeKernels().subtract(desired, y, error, count, bound);
}

bool dspAllFinite(const double* values, int32_t count) {
    return activeKernels().allFinite(values, count);
}

void dspAddTo(const double* increment, double* values, int32_t count) {
    activeKernels().addTo(increment, values, count);
}
