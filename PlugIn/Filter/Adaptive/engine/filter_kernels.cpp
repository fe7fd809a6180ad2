// The filter's scalar loops, and the set of the active instruction-set level.
#include "engine/filter_kernels.h"

#include <cmath>

#include "dsp/isa.h"
#include "engine/filter_arithmetic.h"

namespace {

#include "dsp/isa_ops_scalar.inc"

// Both operands are loaded before the store, which is what lets product be a or b.
void multiply(const Complex64* a, const Complex64* b, Complex64* product, int32_t count) {
    for (int32_t i = 0; i < count; ++i) store(product[i], mul(load(a[i]), load(b[i])));
}

// Adds to acc and norms without clearing them, so the sums over the partitions are right only if
// the caller starts them at zero.
void multiplyAdd(const Complex64* x, const Complex64* w, Complex64* acc, double* norms,
                 int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const Cx xi = load(x[i]);
        store(acc[i], add(load(acc[i]), mul(xi, load(w[i]))));
        if (norms != nullptr) norms[i] += norm(xi);
    }
}

// x - x is 0 for every finite x and NaN otherwise.
inline bool finite(double x) {
    // Infinity minus itself is NaN too, so one comparison covers both cases. It relies on strict
    // IEEE arithmetic; fast-math options could fold it to true.
    return x - x == 0.0;
}

// Takes the squared magnitude rather than the bin, so a single spectrum and a sum over partitions
// share one formula. A norm of 4 over an old power of 1 gives 3.68 + 0.08 = 3.76.
inline double smoothedPower(double norm, double power) {
    return kPowerNewShare * norm + kPowerOldShare * power;
}

inline double updatedPower(Cx x, double power) {
    return smoothedPower(norm(x), power);
}

void updatePower(const Complex64* x, double* power, int32_t count) {
    for (int32_t i = 0; i < count; ++i) power[i] = updatedPower(load(x[i]), power[i]);
}

// The power is updated first, so the step already reflects this block. With x = 2, a steady power
// of 4, e = 1 and mu = 0.3, the step is 0.075 and e becomes 0.15.
void gradient(const Complex64* x, Complex64* e, double* power, int32_t count, double mu) {
    for (int32_t i = 0; i < count; ++i) {
        const Cx xi = load(x[i]);
        const double p = updatedPower(xi, power[i]);
        power[i] = p;
        store(e[i], scaleBy(mulConj(load(e[i]), xi), mu / (p + kStepRegulariser)));
    }
}

// Needs the finished sum over the partitions: the power is smoothed once per block, and the
// resulting step then serves each partition's accumulateGradient.
void normalisedSteps(const double* sum, double* power, double* step, int32_t count, double mu) {
    for (int32_t i = 0; i < count; ++i) {
        const double p = smoothedPower(sum[i], power[i]);
        power[i] = p;
        step[i] = mu / (p + kStepRegulariser);
    }
}

// Weights are stored even when they are not finite; the result only reports it, and the caller has
// to act on it.
bool accumulateGradient(const Complex64* x, const Complex64* e, const double* step, Complex64* w,
                        int32_t count) {
    bool all = true;
    for (int32_t i = 0; i < count; ++i) {
        const Cx updated = add(load(w[i]), scaleBy(mulConj(load(e[i]), load(x[i])), step[i]));
        store(w[i], updated);
        all &= finite(updated.re) && finite(updated.im);
    }
    return all;
}

// A sample is replaced before it is measured, so the peak is always finite.
double admit(const double* in, double* out, int32_t count) {
    double peak = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const double v = finite(in[i]) ? in[i] : 0.0;
        out[i] = v;
        peak = std::fabs(v) > peak ? std::fabs(v) : peak;
    }
    return peak;
}

bool subtractBounded(const double* desired, double* y, double* error, int32_t count, double bound) {
    bool within = true;
    for (int32_t i = 0; i < count; ++i) {
        const double e = desired[i] - y[i];
        error[i] = e;
        // The error also replaces the output in y, so a caller that still needs the output must
        // keep a copy.
        y[i] = e;
        // The loop carries on after a failure, so error is complete even when the result is false.
        within &= std::fabs(e) <= bound;
    }
    return within;
}

bool allFinite(const double* values, int32_t count) {
    bool all = true;
    for (int32_t i = 0; i < count; ++i) all &= finite(values[i]);
    return all;
}

void addTo(const double* increment, double* values, int32_t count) {
    for (int32_t i = 0; i < count; ++i) values[i] += increment[i];
}

}  // namespace

// Designated initialisers must follow the order of the fields in FilterKernels. constinit
// guarantees there is no run-time initialisation for other static objects to depend on.
constinit const FilterKernels filterKernelsScalar = {
    .name = "scalar",
    .multiply = multiply,
    .updatePower = updatePower,
    .multiplyAdd = multiplyAdd,
    .normalisedSteps = normalisedSteps,
    .accumulateGradient = accumulateGradient,
    .gradient = gradient,
    .admit = admit,
    .subtractBounded = subtractBounded,
    .allFinite = allFinite,
    .addTo = addTo,
};

// Scalar leaves the switch and shares the final return, which also catches a value outside the
// enumerators.
const FilterKernels& filterKernels() {
    switch (activeIsa()) {
        case Isa::Avx2:
            return filterKernelsAvx2;
        case Isa::Sse2:
            return filterKernelsSse2;
        case Isa::Scalar:
            break;
    }
    return filterKernelsScalar;
}
