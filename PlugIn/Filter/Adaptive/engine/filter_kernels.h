#pragma once

#include <cstdint>

#include "dsp/complex64.h"

// The loops of the adaptive filter's block, one set per instruction-set level, following the
// level the FFT runs at (dsp/isa.h chooses it for both): the per-bin loops of the adaptation
// (filter_arithmetic.h gives their arithmetic) and the time-domain loops of the block and its
// recovery checks. No argument checks: counts > 0 and valid pointers are the caller's duty.
struct FilterKernels {
    const char* name;
    // product[i] = a[i] * b[i]: re = a.re * b.re - a.im * b.im, im = a.im * b.re + a.re * b.im.
    // product may be a or b.
    void (*multiply)(const Complex64* a, const Complex64* b, Complex64* product, int32_t count);
    // The power update of every bin.
    void (*updatePower)(const Complex64* x, double* power, int32_t count);
    // The partitioned filter's loops (adaptive_filter.h), one partition at a time, so that the
    // block's arrays (out, norms, e, step: B + 1 bins) stay in the first-level cache while the
    // partitions' spectra and weights stream past:
    // - acc[i] += x[i] w[i] (the product as multiply's) and, when norms is not null,
    //   norms[i] += |x[i]|^2;
    // - from the norms' sum over the partitions, the power update and the steps:
    //   power[i] = kPowerNewShare sum[i] + kPowerOldShare power[i],
    //   step[i] = mu / (power[i] + kStepRegulariser);
    // - one partition's update, the gradient as the unpartitioned filter's:
    //   w[i] += (e[i] conj(x[i])) step[i]; true when every updated weight is finite.
    // The arrays must not overlap.
    void (*multiplyAdd)(const Complex64* x, const Complex64* w, Complex64* acc, double* norms,
                        int32_t count);
    void (*normalisedSteps)(const double* sum, double* power, double* step, int32_t count,
                            double mu);
    bool (*accumulateGradient)(const Complex64* x, const Complex64* e, const double* step,
                               Complex64* w, int32_t count);
    // The power update, then with the new power the normalised gradient in place of the error
    // spectrum: e[i] = e[i] * conj(x[i]) * (mu / (power[i] + kStepRegulariser)). The arrays must
    // not overlap.
    void (*gradient)(const Complex64* x, Complex64* e, double* power, int32_t count, double mu);
    // out[i] = in[i] when finite, else 0; returns the largest |out[i]|. out may be in.
    double (*admit)(const double* in, double* out, int32_t count);
    // e = desired[i] - y[i], stored to error[i] and y[i]; true when every |e| <= bound (a NaN
    // never is). error must not overlap the others.
    bool (*subtractBounded)(const double* desired, double* y, double* error, int32_t count,
                            double bound);
    // True when every value is finite.
    bool (*allFinite)(const double* values, int32_t count);
    // values[i] += increment[i].
    void (*addTo)(const double* increment, double* values, int32_t count);
};

extern const FilterKernels filterKernelsScalar;
extern const FilterKernels filterKernelsSse2;
extern const FilterKernels filterKernelsAvx2;

// The set of the active instruction-set level.
const FilterKernels& filterKernels();
