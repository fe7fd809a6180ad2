#pragma once

#include <cstdint>

#include "dsp/complex64.h"

// The robust step control's constants and state. Two weight sets share the filter's reference
// spectra: the background (the filter's own weights and taps) adapts on every block; the
// foreground makes the output and changes only by taking a copy of the background.
// The control runs on one partition (B = N); over more, the filter adapts in whole blocks of N
// with it (adaptive_filter.h).
//
// Per block, with P the module's power estimate, E the background's error spectrum and Y the
// background's echo estimate X W:
// - Floor: the normaliser is max(P, kFloorShare * L, kBinFloorShare * Q), with L the mean bin
//   power held at its peak and Q each bin's power held at its peak, both decaying by e over
//   kHoldSeconds. Bins in pauses and bins where speech has no energy no longer take huge steps,
//   and the bin floor guards P's dips far below its mean (P is one periodogram).
// - Step: in each bin the estimated share of residual echo in the error, the larger of
//   1 - V/S (S: |E|^2 smoothed over kErrorSeconds; V: its floor, S's minimum rising by at most
//   kNoiseRiseDbPerSecond, the error that noise alone leaves) and eta |Y|^2 / S (eta: the leakage,
//   the regression of |E|^2 on |Y|^2 across the bins, smoothed over kLeakageSeconds), held within
//   kMinimumStep .. min(1, 2 mu).
// - Copy: the background becomes the foreground when, over kDecisionSeconds, its error is below
//   the foreground's by kCopyMargin and at least kCopyShare of the energy between their outputs,
//   below kCopyMicShare of the microphone's, and the error is not far more than the leakage
//   explains (double talk: more than kTalkRatio times eta |Y|^2, once the background has come
//   10 dB below the microphone); while the error is more than noise (the sum over the bins of
//   S - V above kCopyHoldExcess times that of V), all of that has to have held on every block
//   of the last kCopyHoldSeconds. The weights copied are those that made the error compared.
//   (In short blocks a background adapting through double talk predicts the near end's next
//   few milliseconds and so beats the foreground for a while: the hold outlasts that. Once
//   only noise is left, a better background is taken at once, as in long blocks.)
// - Background reset: a background whose error exceeds kRunawayMicShare times the microphone's,
//   or whose weights are not finite, is reset from the foreground. Its error statistics start
//   again, but V (the noise's floor, which a runaway raises by kNoiseRiseDbPerSecond at most)
//   is kept: started from the error of the reset, V would take the echo for noise and hold the
//   steps at their least for seconds.
// - Background behind: a background whose error exceeds kBehindShare times the foreground's
//   while the foreground's is below kAdaptedMicShare of the microphone's takes the foreground's
//   weights (its statistics stay). Double talk drives the background off (its steps see the
//   near end as residual echo) while the foreground, held, keeps the echo out; in short blocks
//   the background took seconds to come back from there and the foreground waited for it.
namespace robust_control {

inline constexpr double kFloorShare = 0.03;
inline constexpr double kBinFloorShare = 0.1;
inline constexpr double kHoldSeconds = 2.0;
inline constexpr double kErrorSeconds = 0.3;
inline constexpr double kNoiseRiseDbPerSecond = 3.0;
inline constexpr double kLeakageSeconds = 0.6;
inline constexpr double kMinimumStep = 0.01;
inline constexpr double kDecisionSeconds = 0.1;
inline constexpr double kCopyHoldSeconds = 0.2;
inline constexpr double kCopyHoldExcess = 1.0;
inline constexpr double kCopyMargin = 0.97;
inline constexpr double kCopyShare = 0.5;
inline constexpr double kCopyMicShare = 0.5;
inline constexpr double kTalkRatio = 10.0;
inline constexpr double kAdaptedMicShare = 0.1;
inline constexpr double kRunawayMicShare = 4.0;
inline constexpr double kBehindShare = 4.0;

// Per-block coefficients from the block's duration.
struct Coefficients {
    double hold = 0.0;      // decay of the held levels per block
    double error = 0.0;     // smoothing weight of S and of |Y|^2
    double leakage = 0.0;   // smoothing weight of the regression's sums
    double decision = 0.0;  // smoothing weight of the copy decision's energies
    double rise = 0.0;      // largest rise of V per block
    double seconds = 0.0;   // the block's duration
    static Coefficients forBlock(int32_t blockLength, double sampleRate);
};

}  // namespace robust_control

// What the robust control keeps beside the filter's own arrays and its foreground weight set
// (all null for the module control). Per-bin arrays have B + 1 bins.
struct RobustState {
    Complex64* foregroundScratch = nullptr;  // B + 1 bins, or 2B + 2 values
    Complex64* echoSpectrum = nullptr;       // Y = sum_p X_p W_p of the background
    double* backgroundError = nullptr;       // B
    double* heldPower = nullptr;             // Q
    double* errorPower = nullptr;            // S
    double* noiseFloor = nullptr;            // V
    double* echoPower = nullptr;             // |Y|^2 smoothed
    double* step = nullptr;                  // this block's step over its normaliser
    robust_control::Coefficients coefficients;
    // Scalars, zero at start and after a reset.
    double heldLevel = 0.0;  // L
    double covariance = 0.0;
    double variance = 0.0;
    double background = 0.0;         // smoothed energies of the block: the background's error,
    double foreground = 0.0;         // the foreground's (the output),
    double mic = 0.0;                // the desired block's,
    double difference = 0.0;         // and the difference of the two outputs
    double leakage = 0.0;            // eta of the last block
    double copyHeld = 0.0;           // seconds for which the copy's conditions have held
    bool statisticsStarted = false;  // S, |Y|^2 smoothed and the regression's sums
    bool floorStarted = false;       // V
    bool adapted = false;      // the background has come kAdaptedMicShare below the microphone
    bool talking = false;      // this block's error is far more than the leakage explains
    bool beyondNoise = false;  // this block's error is more than noise (kCopyHoldExcess)

    void clearScalars();
};
