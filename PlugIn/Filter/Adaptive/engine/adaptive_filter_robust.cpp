// The robust step control of AdaptiveFilter (robust_control.h): a floor under the normaliser, a
// step per bin from the share of residual echo in the error, and two paths, over the same
// reference spectra as the module control.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "../dsp/dsp_memory.h"
#include "adaptive_filter.h"
#include "filter_arithmetic.h"
#include "robust_kernels.h"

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
    return c;
}

void RobustState::clearScalars() {
    heldLevel = covariance = variance = 0.0;
    background = foreground = mic = difference = 0.0;
    statisticsStarted = false;
    adapted = false;
}

bool AdaptiveFilter::allocateRobust() {
    const int64_t n = blockLength_;
    const int64_t bins = n + 1;
    RobustState& r = robust_;
    const auto allocate = [](auto*& array, int64_t count) {
        using T = std::remove_reference_t<decltype(*array)>;
        array = static_cast<T*>(dspMalloc(count * int64_t{sizeof(T)}));
        if (array != nullptr) std::memset(array, 0, static_cast<size_t>(count) * sizeof(T));
        return array != nullptr;
    };
    if (!allocate(r.foregroundTaps, n) || !allocate(r.foregroundWeights, bins) ||
        !allocate(r.foregroundScratch, bins) || !allocate(r.backgroundError, n) ||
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
    for (double** array : {&r.foregroundTaps, &r.backgroundError, &r.heldPower, &r.errorPower,
                           &r.noiseFloor, &r.echoPower, &r.step}) {
        dspFree(*array);
        *array = nullptr;
    }
    for (Complex64** array : {&r.foregroundWeights, &r.foregroundScratch}) {
        dspFree(*array);
        *array = nullptr;
    }
}

// Both paths and every statistic start again from nothing.
void AdaptiveFilter::resetRobust() {
    RobustState& r = robust_;
    const auto n = static_cast<size_t>(blockLength_);
    std::memset(r.foregroundTaps, 0, n * sizeof(double));
    std::memset(r.backgroundError, 0, n * sizeof(double));
    for (Complex64* array : {r.foregroundWeights, r.foregroundScratch}) {
        std::memset(array, 0, (n + 1) * sizeof(Complex64));
    }
    for (double* array : {r.heldPower, r.errorPower, r.noiseFloor, r.echoPower, r.step}) {
        std::memset(array, 0, (n + 1) * sizeof(double));
    }
    r.clearScalars();
}

// The background starts again from the foreground; its step statistics from nothing (they may
// hold what made it run away).
void AdaptiveFilter::resetBackground() {
    RobustState& r = robust_;
    const auto n = static_cast<size_t>(blockLength_);
    std::memcpy(taps_, r.foregroundTaps, n * sizeof(double));
    std::memset(taps_ + n, 0, n * sizeof(double));
    std::memcpy(weights_, r.foregroundWeights, (n + 1) * sizeof(Complex64));
    for (double* array : {r.errorPower, r.noiseFloor, r.echoPower}) {
        std::memset(array, 0, (n + 1) * sizeof(double));
    }
    r.covariance = r.variance = 0.0;
    r.background = r.foreground;
    // A runaway may have left energies that no smoothing brings back.
    for (double* energy : {&r.background, &r.foreground, &r.mic, &r.difference}) {
        if (!std::isfinite(*energy)) *energy = 0.0;
    }
    r.statisticsStarted = false;
    backgroundResets_.store(backgroundResets_.load(std::memory_order_relaxed) + 1,
                            std::memory_order_relaxed);
}

// The power estimate, the floor, the error's statistics and the leakage; leaves in r.step each
// bin's step over its normaliser. The background's error spectrum E is in scratch_.
void AdaptiveFilter::robustStatistics() {
    RobustState& r = robust_;
    const Coefficients& c = r.coefficients;
    const RobustKernels& loops = robustKernels();
    const int32_t bins = blockLength_ + 1;
    kernels_->updatePower(spectrum_, power_, bins);

    // S and V, and the regression's sums of |E|^2 on |Y|^2 = |X W|^2 across the bins.
    const bool first = !r.statisticsStarted;
    const RobustBins arrays = {r.errorPower, r.noiseFloor, r.echoPower};
    double sums[kMeasureSums] = {};
    loops.measure(scratch_, spectrum_, weights_, power_, arrays, bins,
                  {first ? 1.0 : c.error, c.rise, first}, sums);
    const double count = bins;
    r.heldLevel = std::max(sums[kSumPower] / count, r.heldLevel * c.hold);
    const double covariance = sums[kSumEchoError] - sums[kSumEcho] * sums[kSumError] / count;
    const double variance = sums[kSumEchoEcho] - sums[kSumEcho] * sums[kSumEcho] / count;
    r.covariance += c.leakage * (covariance - r.covariance);
    r.variance += c.leakage * (variance - r.variance);
    const double leakage = r.variance > 0.0 ? std::clamp(r.covariance / r.variance, 0.0, 1.0) : 1.0;
    r.statisticsStarted = true;
    r.leakage = leakage;

    const double largest = std::min(1.0, 2.0 * stepSize());
    double totals[kStepSums] = {};
    loops.step(
        power_, arrays, r.heldPower, r.step, bins,
        {leakage, std::min(largest, kMinimumStep), largest, c.hold, kFloorShare * r.heldLevel},
        totals);
    r.talking = r.adapted && totals[kSumResidual] > kTalkRatio * leakage * totals[kSumExplained];
}

bool AdaptiveFilter::robustWantsCopy() const {
    const RobustState& r = robust_;
    return r.background < kCopyMargin * r.foreground && r.background < kCopyMicShare * r.mic &&
           r.foreground - r.background >= kCopyShare * r.difference && !r.talking;
}

// The background filters the block and is compared with the foreground, which makes the
// output; the background is copied to the foreground or adapted, then checked. Returns whether
// the output diverged (with the rules).
bool AdaptiveFilter::robustFilterAndAdapt(double* error) {
    RobustState& r = robust_;
    const Coefficients& c = r.coefficients;
    const int32_t n = blockLength_;
    const auto bytes = static_cast<size_t>(n) * sizeof(double);
    const double bound = boundOfBlock();
    dspFftRealFwd(reference_, spectrum_, fftSpec_, fftWork_);  // X
    if (adaptCountdown_ != 0) return countdownBlock(error, bound);

    // The background: e_b = d - y_b, then [0, e_b] and its spectrum E in scratch_.
    kernels_->multiply(spectrum_, weights_, scratch_, n + 1);
    dspFftRealInvInPlace(scratch_, fftSpec_, fftWork_);
    double* y = &scratch_->re;
    kernels_->subtractBounded(desired_, y + n, r.backgroundError, n,
                              std::numeric_limits<double>::infinity());
    std::memset(y, 0, bytes);  // y + n holds e_b already
    dspFftRealFwdInPlace(scratch_, fftSpec_, fftWork_);

    // The foreground: the output.
    kernels_->multiply(spectrum_, r.foregroundWeights, r.foregroundScratch, n + 1);
    dspFftRealInvInPlace(r.foregroundScratch, fftSpec_, fftWork_);
    const bool within =
        kernels_->subtractBounded(desired_, &r.foregroundScratch->re + n, error, n, bound);

    double energies[kEnergies] = {};
    robustKernels().energies(r.backgroundError, error, desired_, n, energies);
    r.background += c.decision * (energies[kEnergyBackground] - r.background);
    r.foreground += c.decision * (energies[kEnergyForeground] - r.foreground);
    r.mic += c.decision * (energies[kEnergyMic] - r.mic);
    r.difference += c.decision * (energies[kEnergyDifference] - r.difference);
    if (!r.adapted && r.background < kAdaptedMicShare * r.mic) r.adapted = true;

    robustStatistics();
    if (robustWantsCopy()) {
        // The weights that made the background's error, before this block's update.
        std::memcpy(r.foregroundTaps, taps_, bytes);
        std::memcpy(r.foregroundWeights, weights_, static_cast<size_t>(n + 1) * sizeof(Complex64));
        r.foreground = r.background;
    }

    // G = E conj(X) step, constrained to N taps as in the module control.
    robustKernels().gradient(spectrum_, scratch_, r.step, n + 1);
    dspFftRealInvInPlace(scratch_, fftSpec_, fftWork_);
    kernels_->addTo(&scratch_->re, taps_, n);
    dspFftRealFwd(taps_, weights_, fftSpec_, fftWork_);

    if (!weightsFinite() || !(r.background <= kRunawayMicShare * r.mic)) resetBackground();
    return recoveryRules_ && !within;
}

void AdaptiveFilter::scalePathForTest(bool foreground, double factor) {
    const int32_t n = blockLength_;
    double* taps = foreground ? robust_.foregroundTaps : taps_;
    Complex64* weights = foreground ? robust_.foregroundWeights : weights_;
    for (int32_t i = 0; i < n; ++i) taps[i] *= factor;
    for (int32_t k = 0; k <= n; ++k) weights[k] = {weights[k].re * factor, weights[k].im * factor};
}
