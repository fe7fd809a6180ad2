#pragma once

#include <cstdint>

#include "dsp/complex64.h"

// The robust step control's loops (robust_control.h), one set per instruction-set level, as the
// filter's own loops (filter_kernels.h). Each adds its block's sums into the caller's array.

// What the measuring loop updates per bin.
struct RobustBins {
    double* errorPower;  // S
    double* noiseFloor;  // V
    double* echoPower;   // |Y|^2 smoothed
};

struct RobustMeasure {
    double errorWeight;  // of the new |E|^2 and |Y|^2 in their smoothing (1: the first block)
    double rise;         // the largest rise of V
    bool first;          // V starts as S
};

struct RobustStep {
    double leakage;   // eta
    double smallest;  // the step's bounds
    double largest;
    double hold;           // decay of each bin's held power per block
    double levelFloor;     // kFloorShare times the held mean power
    double binFloorShare;  // of each bin's held power
};

enum RobustSum { kSumPower, kSumEcho, kSumError, kSumEchoError, kSumEchoEcho, kMeasureSums };
enum RobustStepSum { kSumResidual, kSumExplained, kSumFloor, kStepSums };
enum RobustEnergy {
    kEnergyBackground,
    kEnergyForeground,
    kEnergyMic,
    kEnergyDifference,
    kEnergies
};

struct RobustKernels {
    const char* name;
    // |E|^2 and |Y|^2 per bin into S (smoothed), V = min(S, V rise) (S on the first block) and
    // the smoothed |Y|^2; adds to sums (RobustSum) the power P, |Y|^2, |E|^2, |Y|^2 |E|^2 and
    // |Y|^4 of the bins.
    void (*measure)(const Complex64* e, const Complex64* y, const double* power,
                    const RobustBins& bins, int32_t count, const RobustMeasure& how, double* sums);
    // Each bin's held power max(P, held hold) and its step over its normaliser:
    //   min(largest, max(smallest, max(S - V, eta |Y|^2) / S))
    //     / (max(P, levelFloor, binFloorShare held) + kStepRegulariser)
    // (S = 0 leaves 0 / 0, which the max takes as `smallest`: such a bin's error is 0, and so
    // its update). Adds to sums (RobustStepSum) max(S - V, 0), |Y|^2 smoothed and V.
    void (*step)(const double* power, const RobustBins& bins, double* heldPower, double* step,
                 int32_t count, const RobustStep& how, double* sums);
    // e[i] = e[i] conj(x[i]) step[i].
    void (*gradient)(const Complex64* x, Complex64* e, const double* step, int32_t count);
    // Adds to sums (RobustEnergy) the energies of background, foreground, mic and of
    // foreground - background.
    void (*energies)(const double* background, const double* foreground, const double* mic,
                     int32_t count, double* sums);
};

extern const RobustKernels robustKernelsScalar;
extern const RobustKernels robustKernelsSse2;
extern const RobustKernels robustKernelsAvx2;

// The set of the active instruction-set level.
const RobustKernels& robustKernels();
