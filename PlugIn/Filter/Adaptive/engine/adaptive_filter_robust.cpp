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

using namespace robust_control;

namespace {

double smoothingWeight(double blockSeconds, double timeConstant) {
    return -std::expm1(-blockSeconds / timeConstant);
}

double squaredSum(const double* values, int32_t count) {
    double sum = 0.0;
    for (int32_t i = 0; i < count; ++i) sum += values[i] * values[i];
    return sum;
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
    const int32_t bins = blockLength_ + 1;
    kernels_->updatePower(spectrum_, power_, bins);
    double powerSum = 0.0;
    for (int32_t k = 0; k < bins; ++k) powerSum += power_[k];
    r.heldLevel = std::max(powerSum / bins, r.heldLevel * c.hold);
    const double levelFloor = kFloorShare * r.heldLevel;

    // S and V, and the regression's sums of |E|^2 on |Y|^2 = |X W|^2 across the bins; four
    // partial sums each, so that the loop runs in vectors.
    const bool first = !r.statisticsStarted;
    const double errorWeight = first ? 1.0 : c.error;
    const double rise = first ? 0.0 : c.rise;  // V starts as S
    const Complex64* __restrict e = scratch_;
    const Complex64* __restrict x = spectrum_;
    const Complex64* __restrict w = weights_;
    double* __restrict errorPower = r.errorPower;
    double* __restrict noiseFloor = r.noiseFloor;
    double* __restrict echoPower = r.echoPower;
    double sums[4][4] = {};  // Y, E, YE, YY by lane
    for (int32_t k = 0; k < bins; ++k) {
        const double pe = e[k].re * e[k].re + e[k].im * e[k].im;
        const double yRe = x[k].re * w[k].re - x[k].im * w[k].im;
        const double yIm = x[k].re * w[k].im + x[k].im * w[k].re;
        const double py = yRe * yRe + yIm * yIm;
        const double smoothed = errorPower[k] + errorWeight * (pe - errorPower[k]);
        errorPower[k] = smoothed;
        const double risen = noiseFloor[k] * rise;
        noiseFloor[k] = first || smoothed < risen ? smoothed : risen;
        echoPower[k] += errorWeight * (py - echoPower[k]);
        double* lane = sums[k & 3];
        lane[0] += py;
        lane[1] += pe;
        lane[2] += py * pe;
        lane[3] += py * py;
    }
    double sumY = 0.0, sumE = 0.0, sumYE = 0.0, sumYY = 0.0;
    for (const auto& lane : sums) {
        sumY += lane[0];
        sumE += lane[1];
        sumYE += lane[2];
        sumYY += lane[3];
    }
    const double count = bins;
    r.covariance += c.leakage * ((sumYE - sumY * sumE / count) - r.covariance);
    r.variance += c.leakage * ((sumYY - sumY * sumY / count) - r.variance);
    const double leakage = r.variance > 0.0 ? std::clamp(r.covariance / r.variance, 0.0, 1.0) : 1.0;
    r.statisticsStarted = true;
    r.leakage = leakage;

    // step = min(largest, max(kMinimumStep, a / S)) / (normaliser + regularisation) with
    // a = max(S - V, eta |Y|^2), in one division: the bounds scaled by S (S = 0: a step of
    // `largest`).
    const double largest = std::min(1.0, 2.0 * stepSize());
    const double smallest = std::min(largest, kMinimumStep);
    const double* __restrict power = power_;
    double* __restrict heldPower = r.heldPower;
    double* __restrict step = r.step;
    double totals[4][2] = {};  // residual, explained by lane
    for (int32_t k = 0; k < bins; ++k) {
        const double s = errorPower[k];
        const double excess = s - noiseFloor[k];
        const double leaked = leakage * echoPower[k];
        const double share = excess > leaked ? excess : leaked;
        const double low = smallest * s, high = largest * s;
        double bounded = share < low ? low : share;
        bounded = bounded > high ? high : bounded;
        const double held = heldPower[k] * c.hold;
        const double p = power[k];
        const double newHeld = p > held ? p : held;
        heldPower[k] = newHeld;
        double normaliser = p > levelFloor ? p : levelFloor;
        const double binFloor = kBinFloorShare * newHeld;
        normaliser = normaliser > binFloor ? normaliser : binFloor;
        const double denominator = normaliser + kStepRegulariser;
        step[k] = s > 0.0 ? bounded / (s * denominator) : largest / denominator;
        double* lane = totals[k & 3];
        lane[0] += excess > 0.0 ? excess : 0.0;
        lane[1] += echoPower[k];
    }
    double residual = 0.0, explained = 0.0;
    for (const auto& lane : totals) {
        residual += lane[0];
        explained += lane[1];
    }
    r.talking = r.adapted && residual > kTalkRatio * leakage * explained;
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

    double difference = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const double d = error[i] - r.backgroundError[i];
        difference += d * d;
    }
    r.background += c.decision * (squaredSum(r.backgroundError, n) - r.background);
    r.foreground += c.decision * (squaredSum(error, n) - r.foreground);
    r.mic += c.decision * (squaredSum(desired_, n) - r.mic);
    r.difference += c.decision * (difference - r.difference);
    if (!r.adapted && r.background < kAdaptedMicShare * r.mic) r.adapted = true;

    robustStatistics();
    if (robustWantsCopy()) {
        // The weights that made the background's error, before this block's update.
        std::memcpy(r.foregroundTaps, taps_, bytes);
        std::memcpy(r.foregroundWeights, weights_, static_cast<size_t>(n + 1) * sizeof(Complex64));
        r.foreground = r.background;
    }

    // G = E conj(X) step, constrained to N taps as in the module control.
    for (int32_t k = 0; k <= n; ++k) {
        const Complex64 e = scratch_[k], x = spectrum_[k];
        const double s = r.step[k];
        scratch_[k] = {(e.re * x.re + e.im * x.im) * s, (e.im * x.re - e.re * x.im) * s};
    }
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
