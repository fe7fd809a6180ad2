// The robust control's scalar loops, and the set of the active instruction-set level.
#include "engine/robust_kernels.h"

#include "dsp/isa.h"
#include "engine/filter_arithmetic.h"

namespace {

// max and min as the vector instructions take them: the second operand when either is NaN.
inline double maxOf(double a, double b) {
    // A comparison with a NaN is false, so b comes back. The operand order therefore matters at
    // each call: step passes the quotient that may be 0 / 0 as a and its lower bound as b.
    return a > b ? a : b;
}
inline double minOf(double a, double b) {
    return a < b ? a : b;
}

// The smoothed powers live in bins from one call to the next, while sums takes this block's
// unsmoothed values.
void measure(const Complex64* e, const Complex64* y, const double* power, const RobustBins& bins,
             int32_t count, const RobustMeasure& how, double* sums) {
    for (int32_t k = 0; k < count; ++k) {
        const double pe = e[k].re * e[k].re + e[k].im * e[k].im;
        const double py = y[k].re * y[k].re + y[k].im * y[k].im;
        // Moves S by a fraction of its distance to the new power: S = 4, pe = 8 and a weight of
        // 0.25 give 5.
        const double s = bins.errorPower[k] + how.errorWeight * (pe - bins.errorPower[k]);
        bins.errorPower[k] = s;
        // The floor follows S down at once but climbs by at most the factor rise: V = 2 with rise
        // 1.5 becomes 3 for S = 5, and 1 for S = 1. The first block has to seed it, because a
        // floor of 0 would stay 0 under the multiplication.
        bins.noiseFloor[k] = how.first ? s : minOf(s, bins.noiseFloor[k] * how.rise);
        bins.echoPower[k] += how.errorWeight * (py - bins.echoPower[k]);
        sums[kSumPower] += power[k];
        sums[kSumEcho] += py;
        sums[kSumError] += pe;
        sums[kSumEchoError] += py * pe;
        sums[kSumEchoEcho] += py * py;
    }
}

// Reads the S, V and smoothed echo power that measure writes, so measure has to run first for the
// same block.
void step(const double* power, const RobustBins& bins, double* heldPower, double* steps,
          int32_t count, const RobustStep& how, double* sums) {
    for (int32_t k = 0; k < count; ++k) {
        const double s = bins.errorPower[k];
        const double excess = s - bins.noiseFloor[k];
        const double share = maxOf(excess, how.leakage * bins.echoPower[k]);
        // With S = 4, V = 1 and a small leakage term the share is 3 / 4 = 0.75, which a largest of
        // 0.5 cuts to 0.5.
        const double bounded = minOf(maxOf(share / s, how.smallest), how.largest);
        // A peak hold: it jumps up with the bin's power and decays by the factor hold per call.
        const double held = maxOf(power[k], heldPower[k] * how.hold);
        heldPower[k] = held;
        // The held peak keeps the step small just after a bin's power collapses: power 1, held 100
        // and a share of 0.1 divide by 10, not by 1.
        const double normaliser = maxOf(maxOf(power[k], how.levelFloor), how.binFloorShare * held);
        steps[k] = bounded / (normaliser + kStepRegulariser);
        sums[kSumResidual] += maxOf(excess, 0.0);
        sums[kSumExplained] += bins.echoPower[k];
        sums[kSumFloor] += bins.noiseFloor[k];
    }
}

void gradient(const Complex64* x, Complex64* e, const double* steps, int32_t count) {
    for (int32_t k = 0; k < count; ++k) {
        // Both parts of the product need the old error value, and e[k] is overwritten in place, so
        // it is copied first.
        const Complex64 ek = e[k], xk = x[k];
        e[k] = {(ek.re * xk.re + ek.im * xk.im) * steps[k],
                (ek.im * xk.re - ek.re * xk.im) * steps[k]};
    }
}

void energies(const double* background, const double* foreground, const double* mic, int32_t count,
              double* sums) {
    for (int32_t i = 0; i < count; ++i) {
        // The difference is squared sample by sample, since its energy cannot be recovered from
        // the other energies alone.
        const double b = background[i], f = foreground[i], d = f - b;
        sums[kEnergyBackground] += b * b;
        sums[kEnergyForeground] += f * f;
        sums[kEnergyMic] += mic[i] * mic[i];
        sums[kEnergyDifference] += d * d;
    }
}

}  // namespace

constinit const RobustKernels robustKernelsScalar = {"scalar", measure, step, gradient, energies};

const RobustKernels& robustKernels() {
    // Levels without a case of their own leave the switch and get the scalar set.
    switch (activeIsa()) {
        case Isa::Avx2:
            return robustKernelsAvx2;
        case Isa::Sse2:
            return robustKernelsSse2;
        case Isa::Scalar:
            break;
    }
    return robustKernelsScalar;
}
