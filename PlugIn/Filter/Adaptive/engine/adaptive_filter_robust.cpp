// The robust step control of AdaptiveFilter (robust_control.h): a floor under the normaliser, a
// step per bin from the share of residual echo in the error, and two paths, over the same
// reference spectra as the module control.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <type_traits>

#include "dsp/dsp_memory.h"
#include "engine/adaptive_filter.h"
#include "engine/filter_arithmetic.h"
#include "engine/robust_kernels.h"

using namespace robust_control;

namespace {

double smoothingWeight(double blockSeconds, double timeConstant) {
    return -std::expm1(-blockSeconds / timeConstant);
}

}  // namespace

Coefficients Coefficients::forBlock(int32_t blockLength, double sampleRate) {
    const double seconds = static_cast<double>(blockLength) / sampleRate;
    Coefficients c;
    c.hold = std::exp(-seconds / kHoldSeconds);
    c.error = smoothingWeight(seconds, kErrorSeconds);
    c.leakage = smoothingWeight(seconds, kLeakageSeconds);
    c.decision = smoothingWeight(seconds, kDecisionSeconds);
    c.rise = std::pow(10.0, kNoiseRiseDbPerSecond * seconds / 10.0);
    c.seconds = seconds;
    return c;
}

void RobustState::clearScalars() {
    heldLevel = covariance = variance = 0.0;
    background = foreground = mic = difference = 0.0;
    copyHeld = 0.0;
    statisticsStarted = false;
    floorStarted = false;
    adapted = false;
}

bool AdaptiveFilter::allocateRobust() {
    const int64_t b = blockLength_;
    const int64_t bins = bins_;
    RobustState& r = robust_;
    const auto allocate = [](auto*& array, int64_t count) {
        using T = std::remove_reference_t<decltype(*array)>;
        array = static_cast<T*>(dspMalloc(count * int64_t{sizeof(T)}));
        if (array != nullptr) std::memset(array, 0, static_cast<size_t>(count) * sizeof(T));
        return array != nullptr;
    };
    if (!allocate(foreground_.weights, weightCount()) ||
        !allocate(foreground_.taps, partitions_ * b + b) || !allocate(r.foregroundScratch, bins) ||
        !allocate(r.echoSpectrum, bins) || !allocate(r.backgroundError, b) ||
        !allocate(r.heldPower, bins) || !allocate(r.errorPower, bins) ||
        !allocate(r.noiseFloor, bins) || !allocate(r.echoPower, bins) || !allocate(r.step, bins)) {
        return false;
    }
    r.coefficients = Coefficients::forBlock(blockLength_, sampleRate_);
    r.clearScalars();
    return true;
}

void AdaptiveFilter::releaseRobust() {
    RobustState& r = robust_;
    for (double** array : {&foreground_.taps, &r.backgroundError, &r.heldPower, &r.errorPower,
                           &r.noiseFloor, &r.echoPower, &r.step}) {
        dspFree(*array);
        *array = nullptr;
    }
    for (Complex64** array : {&foreground_.weights, &r.foregroundScratch, &r.echoSpectrum}) {
        dspFree(*array);
        *array = nullptr;
    }
}

// Both weight sets and every statistic start again from nothing.
void AdaptiveFilter::resetRobust() {
    RobustState& r = robust_;
    const auto b = static_cast<size_t>(blockLength_);
    const auto bins = static_cast<size_t>(bins_);
    const auto p = static_cast<size_t>(partitions_);
    std::memset(foreground_.weights, 0, static_cast<size_t>(weightCount()) * sizeof(Complex64));
    std::memset(foreground_.taps, 0, (p * b + b) * sizeof(double));
    std::memset(r.backgroundError, 0, b * sizeof(double));
    for (Complex64* array : {r.foregroundScratch, r.echoSpectrum}) {
        std::memset(array, 0, bins * sizeof(Complex64));
    }
    for (double* array : {r.heldPower, r.errorPower, r.noiseFloor, r.echoPower, r.step}) {
        std::memset(array, 0, bins * sizeof(double));
    }
    r.clearScalars();
    foregroundChanged_ = true;
}

void AdaptiveFilter::copySet(const WeightSet& from, WeightSet& to) const {
    const auto b = static_cast<size_t>(blockLength_);
    const auto p = static_cast<size_t>(partitions_);
    std::memcpy(to.weights, from.weights, static_cast<size_t>(weightCount()) * sizeof(Complex64));
    std::memcpy(to.taps, from.taps, (p * b + b) * sizeof(double));
}

// The background starts again from the foreground; its step statistics from nothing (they may
// hold what made it run away), except the noise's floor V (robust_control.h).
void AdaptiveFilter::resetBackground() {
    RobustState& r = robust_;
    copySet(foreground_, filter_);
    for (double* array : {r.errorPower, r.echoPower}) {
        std::memset(array, 0, static_cast<size_t>(bins_) * sizeof(double));
    }
    if (!kernels_->allFinite(r.noiseFloor, bins_)) r.floorStarted = false;
    r.covariance = r.variance = 0.0;
    r.copyHeld = 0.0;
    r.background = r.foreground;
    // A runaway may have left energies that no smoothing brings back.
    for (double* energy : {&r.background, &r.foreground, &r.mic, &r.difference}) {
        if (!std::isfinite(*energy)) *energy = 0.0;
    }
    r.statisticsStarted = false;
    backgroundResets_.store(backgroundResets_.load(std::memory_order_relaxed) + 1,
                            std::memory_order_relaxed);
}

// A burst that ended (holdDesiredLevel), the desired level back at `level`: if the energies
// still hold far more than a block at that level can have (kLevelJump times its peak), the
// background, which adapted on the burst, starts again from the foreground and the energies from
// nothing. (Squared, a finite burst reaches 1e77, which no smoothing forgets within a run: the
// copy's tests would read it for good.)
void AdaptiveFilter::forgetBurst(double level) {
    RobustState& r = robust_;
    const double most = kLevelJump * level;
    if (!(r.mic > most * most * blockLength_)) return;
    resetBackground();
    r.background = r.foreground = r.mic = r.difference = 0.0;
}

// The error's statistics and the leakage; leaves in r.step each bin's step over its normaliser
// (the normaliser's power estimate is already updated). The background's error spectrum E is in
// scratch_, its echo estimate Y in r.echoSpectrum.
void AdaptiveFilter::robustStatistics() {
    RobustState& r = robust_;
    const Coefficients& c = r.coefficients;
    const RobustKernels& loops = robustKernels();
    const int32_t bins = bins_;

    // S and V, and the regression's sums of |E|^2 on |Y|^2 = |X W|^2 across the bins.
    const bool first = !r.statisticsStarted;
    const RobustBins arrays = {r.errorPower, r.noiseFloor, r.echoPower};
    double sums[kMeasureSums] = {};
    loops.measure(scratch_, r.echoSpectrum, power_, arrays, bins,
                  {first ? 1.0 : c.error, c.rise, !r.floorStarted}, sums);
    const double count = bins;
    r.heldLevel = std::max(sums[kSumPower] / count, r.heldLevel * c.hold);
    const double covariance = sums[kSumEchoError] - sums[kSumEcho] * sums[kSumError] / count;
    const double variance = sums[kSumEchoEcho] - sums[kSumEcho] * sums[kSumEcho] / count;
    r.covariance += c.leakage * (covariance - r.covariance);
    r.variance += c.leakage * (variance - r.variance);
    const double leakage = r.variance > 0.0 ? std::clamp(r.covariance / r.variance, 0.0, 1.0) : 1.0;
    r.statisticsStarted = true;
    r.floorStarted = true;
    r.leakage = leakage;

    const double largest = std::min(1.0, 2.0 * stepSize());
    double totals[kStepSums] = {};
    loops.step(power_, arrays, r.heldPower, r.step, bins,
               {leakage, std::min(largest, kMinimumStep), largest, c.hold,
                kFloorShare * r.heldLevel, kBinFloorShare},
               totals);
    r.talking = r.adapted && totals[kSumResidual] > kTalkRatio * leakage * totals[kSumExplained];
    r.beyondNoise = totals[kSumResidual] > kCopyHoldExcess * totals[kSumFloor];
}

// The conditions of this block, held for kCopyHoldSeconds (this block counted) while the error
// is more than noise.
bool AdaptiveFilter::robustWantsCopy() {
    RobustState& r = robust_;
    const bool better = r.background < kCopyMargin * r.foreground &&
                        r.background < kCopyMicShare * r.mic &&
                        r.foreground - r.background >= kCopyShare * r.difference && !r.talking;
    r.copyHeld = better ? r.copyHeld + r.coefficients.seconds : 0.0;
    return better && (!r.beyondNoise || r.copyHeld >= kCopyHoldSeconds);
}

// The background filters the block and is compared with the foreground, which makes the
// output; the background is copied to the foreground or adapted, then checked. Returns whether
// the output diverged (with the rules).
bool AdaptiveFilter::robustFilterAndAdapt(double* error) {
    if (wholeBlocks_) return wholeBlocksFilterAndAdapt(error);
    RobustState& r = robust_;
    const Coefficients& c = r.coefficients;
    const RobustKernels& loops = robustKernels();
    const int32_t n = blockLength_;
    const auto bytes = static_cast<size_t>(n) * sizeof(double);
    const double bound = boundOfBlock();
    takeReferenceSpectrum();  // X_0
    if (adaptCountdown_ != 0) return countdownBlock(error, bound);

    // The background: Y = X W, e_b = d - y_b, then [0, e_b] and its spectrum E in scratch_.
    kernels_->multiply(referenceSpectrum(0), filter_.weights, scratch_, bins_);
    kernels_->multiply(referenceSpectrum(0), foreground_.weights, r.foregroundScratch, bins_);
    std::memcpy(r.echoSpectrum, scratch_, static_cast<size_t>(bins_) * sizeof(Complex64));
    dspFftRealInvInPlace(scratch_, fftSpec_, fftWork_);
    double* y = &scratch_->re;
    kernels_->subtractBounded(desired_, y + n, r.backgroundError, n,
                              std::numeric_limits<double>::infinity());
    std::memset(y, 0, bytes);  // y + n holds e_b already
    dspFftRealFwdInPlace(scratch_, fftSpec_, fftWork_);

    // The foreground: the output.
    dspFftRealInvInPlace(r.foregroundScratch, fftSpec_, fftWork_);
    const bool within =
        kernels_->subtractBounded(desired_, &r.foregroundScratch->re + n, error, n, bound);

    double energies[kEnergies] = {};
    loops.energies(r.backgroundError, error, desired_, n, energies);
    r.background += c.decision * (energies[kEnergyBackground] - r.background);
    r.foreground += c.decision * (energies[kEnergyForeground] - r.foreground);
    r.mic += c.decision * (energies[kEnergyMic] - r.mic);
    r.difference += c.decision * (energies[kEnergyDifference] - r.difference);
    if (!r.adapted && r.background < kAdaptedMicShare * r.mic) r.adapted = true;

    // The normaliser's power estimate as the module control makes it, then the steps.
    kernels_->updatePower(referenceSpectrum(0), power_, bins_);
    robustStatistics();
    // The weights that made the background's error, before this block's update.
    if (robustWantsCopy()) {
        copySet(filter_, foreground_);
        r.foreground = r.background;
        foregroundChanged_ = true;
    }

    // G = E conj(X) step, constrained to N taps as the module control's update.
    loops.gradient(referenceSpectrum(0), scratch_, r.step, bins_);
    dspFftRealInvInPlace(scratch_, fftSpec_, fftWork_);
    kernels_->addTo(&scratch_->re, filter_.taps, n);
    dspFftRealFwd(filter_.taps, filter_.weights, fftSpec_, fftWork_);
    const bool finite = weightsFinite();

    if (!finite || !(r.background <= kRunawayMicShare * r.mic)) {
        resetBackground();
    } else if (r.background > kBehindShare * r.foreground &&
               r.foreground < kAdaptedMicShare * r.mic) {
        copySet(foreground_, filter_);
        r.background = r.foreground;
    }
    return recoveryRules_ && !within;
}

void AdaptiveFilter::scalePath(bool foreground, double factor) {
    if (wholeBlocks_) {
        wholeBlocks_->scalePath(foreground, factor);
        if (foreground) mirrorForeground();
        return;
    }
    if (foreground) foregroundChanged_ = true;
    WeightSet& set = foreground ? foreground_ : filter_;
    const int64_t taps = static_cast<int64_t>(partitions_) * blockLength_;
    for (int64_t i = 0; i < taps; ++i) set.taps[i] *= factor;
    for (int64_t k = 0; k < weightCount(); ++k) {
        set.weights[k] = {set.weights[k].re * factor, set.weights[k].im * factor};
    }
    tapsViewCurrent_ = false;
}
