#include "adaptive_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <type_traits>

#include "../dsp/dsp_memory.h"

namespace {

int32_t orderOf(int32_t length) {
    int32_t order = 0;
    while ((int32_t{1} << order) < length) ++order;
    return order;
}

template <typename T>
void zeroArray(T* array, int64_t count) {
    std::memset(array, 0, static_cast<size_t>(count) * sizeof(T));
}

}  // namespace

AdaptiveFilter::~AdaptiveFilter() {
    release();
}

bool AdaptiveFilter::start(int32_t blockLength, double stepSize, int32_t adaptationDelay) {
    FilterConfig config;
    config.blockLength = blockLength;
    config.stepSize = stepSize;
    config.adaptationDelay = adaptationDelay;
    return start(config);
}

bool AdaptiveFilter::start(const FilterConfig& config) {
    release();
    const int32_t blockLength = config.blockLength;
    setStepSize(config.stepSize);
    adaptDelay_ = config.adaptationDelay;
    adaptCountdown_ = config.adaptationDelay;
    desiredPeak_ = 0.0;
    selfResets_.store(0, std::memory_order_relaxed);
    backgroundResets_.store(0, std::memory_order_relaxed);
    control_ = config.control;
    sampleRate_ = config.sampleRate;
    if (control_ == StepControl::Robust &&
        !(std::isfinite(config.sampleRate) && config.sampleRate > 0.0)) {
        return false;
    }
    if (blockLength <= 0 || blockLength > kMaxBlockLength ||
        (blockLength & (blockLength - 1)) != 0) {
        return false;
    }
    const int64_t n = blockLength;
    const int64_t bins = n + 1;

    const auto allocate = [](auto*& array, int64_t count) {
        using T = std::remove_reference_t<decltype(*array)>;
        array = static_cast<T*>(dspMalloc(count * int64_t{sizeof(T)}));
        if (array != nullptr) zeroArray(array, count);
        return array != nullptr;
    };
    if (!allocate(reference_, 2 * n) || !allocate(desired_, n) || !allocate(taps_, 2 * n) ||
        !allocate(spectrum_, bins) || !allocate(weights_, bins) || !allocate(scratch_, bins) ||
        !allocate(power_, bins)) {
        release();
        return false;
    }
    blockLength_ = blockLength;  // the robust arrays are sized from it
    if (control_ == StepControl::Robust && !allocateRobust()) {
        release();
        return false;
    }
    blockLength_ = 0;

    FftRealSpec* spec = nullptr;
    if (dspFftRealCreate(&spec, orderOf(2 * blockLength), FFT_SCALE_INV, 0) != DSP_STATUS_OK ||
        spec == nullptr) {
        release();
        return false;
    }
    fftSpec_ = spec;
    int32_t workBytes = 0;
    if (dspFftRealWorkSize(fftSpec_, &workBytes) != DSP_STATUS_OK || workBytes < 0) {
        release();
        return false;
    }
    // A work size of 0 is a valid, empty work area.
    if (workBytes > 0) {
        fftWork_ = static_cast<uint8_t*>(dspMalloc(workBytes));
        if (fftWork_ == nullptr) {
            release();
            return false;
        }
    }
    blockLength_ = blockLength;
    return true;
}

void AdaptiveFilter::stop() {
    release();
}

void AdaptiveFilter::release() {
    for (double** array : {&reference_, &desired_, &taps_, &power_}) {
        dspFree(*array);
        *array = nullptr;
    }
    for (Complex64** array : {&spectrum_, &weights_, &scratch_}) {
        dspFree(*array);
        *array = nullptr;
    }
    releaseRobust();
    if (fftSpec_ != nullptr) dspFftRealFree(fftSpec_);
    fftSpec_ = nullptr;
    dspFree(fftWork_);
    fftWork_ = nullptr;
    blockLength_ = 0;
}

// The previous reference block moves to the first half; the new blocks come in. Returns the
// largest |desired| of the block as it entered (0 without the rules).
double AdaptiveFilter::takeInput(const double* reference, const double* desired) {
    const int32_t n = blockLength_;
    double* current = reference_ + n;
    std::memcpy(reference_, current, static_cast<size_t>(n) * sizeof(double));
    if (!recoveryRules_) {
        std::memcpy(current, reference, static_cast<size_t>(n) * sizeof(double));
        std::memcpy(desired_, desired, static_cast<size_t>(n) * sizeof(double));
        return 0.0;
    }
    kernels_->admit(reference, current, n);
    return kernels_->admit(desired, desired_, n);
}

// The filter starts again from nothing; the block's input is discarded.
void AdaptiveFilter::resetState() {
    const int64_t n = blockLength_;
    zeroArray(reference_, 2 * n);
    zeroArray(desired_, n);
    zeroArray(taps_, 2 * n);
    zeroArray(power_, n + 1);
    for (Complex64* array : {spectrum_, weights_, scratch_}) zeroArray(array, n + 1);
    adaptCountdown_ = adaptDelay_;
    desiredPeak_ = 0.0;
    if (control_ == StepControl::Robust) resetRobust();
}

// The block's output y = the second half of the inverse transform of X W, and its error
// e = d - y; leaves [0, e] in the scratch array's 2N values. True when every |e| <= bound.
bool AdaptiveFilter::filterOnly(double* error, double bound) {
    const int32_t n = blockLength_;
    kernels_->multiply(spectrum_, weights_, scratch_, n + 1);  // X W
    dspFftRealInvInPlace(scratch_, fftSpec_, fftWork_);        // y
    double* y = &scratch_->re;
    const bool within = kernels_->subtractBounded(desired_, y + n, error, n, bound);
    zeroArray(y, n);
    return within;
}

// Filters the block with the weights as they are, then adapts them (unless the adaptation
// delay still runs) and keeps the filter at N taps. With the rules, returns whether the block
// diverged; false without them.
double AdaptiveFilter::boundOfBlock() const {
    // Without the rules nothing is held to a bound.
    return recoveryRules_
               ? std::min(kRunawayRatio * desiredPeak_, std::numeric_limits<double>::max())
               : std::numeric_limits<double>::infinity();
}

// Until the countdown ends the weights are those of a reset, all zero: y is 0 and e is d, which
// the bound admits (it holds the block's own desired peak), unless X is not finite (then X W is
// not either). Only the power estimate moves. Returns whether the block diverged.
bool AdaptiveFilter::countdownBlock(double* error, double bound) {
    const int32_t n = blockLength_;
    // A negative delay counts away from zero and stops at the bottom of the range.
    if (adaptCountdown_ != std::numeric_limits<int32_t>::min()) --adaptCountdown_;
    kernels_->updatePower(spectrum_, power_, n + 1);
    if (kernels_->allFinite(&spectrum_->re, 2 * (n + 1))) {
        std::memcpy(error, desired_, static_cast<size_t>(n) * sizeof(double));
        return false;
    }
    return !filterOnly(error, bound) && recoveryRules_;
}

bool AdaptiveFilter::filterAndAdapt(double* error) {
    const int32_t n = blockLength_;
    const int32_t bins = n + 1;
    const double bound = boundOfBlock();
    dspFftRealFwd(reference_, spectrum_, fftSpec_, fftWork_);  // X
    if (adaptCountdown_ != 0) return countdownBlock(error, bound);

    const bool within = filterOnly(error, bound);
    dspFftRealFwdInPlace(scratch_, fftSpec_, fftWork_);  // E
    // P updated, then G = E conj(X) mu / (P + kStepRegulariser).
    kernels_->gradient(spectrum_, scratch_, power_, bins, stepSize());

    // Constraint: the update keeps taps 0 .. N-1 only. The weights are the spectrum of the taps
    // and N zeros, so adding the first half of G's impulse response to the taps and transforming
    // them gives the constrained W + G.
    dspFftRealInvInPlace(scratch_, fftSpec_, fftWork_);
    kernels_->addTo(&scratch_->re, taps_, n);
    dspFftRealFwd(taps_, weights_, fftSpec_, fftWork_);
    return recoveryRules_ && (!within || !weightsFinite());
}

void AdaptiveFilter::process(const double* reference, const double* desired, double* error,
                             double* taps) {
    kernels_ = &filterKernels();
    const double blockPeak = takeInput(reference, desired);
    // Taken in one step, so a request made while this block runs waits for the next one.
    if (resetPending_.exchange(false, std::memory_order_relaxed)) {
        resetState();
        std::memset(error, 0, static_cast<size_t>(blockLength_) * sizeof(double));
    } else {
        // The bound a block's error is held to includes its own desired block. Until a desired
        // sample is non-zero the weights stay exactly zero and so does the error, which a bound
        // of zero then admits.
        desiredPeak_ = std::max(desiredPeak_, blockPeak);
        const bool diverged =
            control_ == StepControl::Robust ? robustFilterAndAdapt(error) : filterAndAdapt(error);
        if (diverged) selfReset(error);
    }
    if (taps != nullptr) copyTaps(taps);
}

// The taps are kept in the time domain by the constraint: no transform here.
void AdaptiveFilter::copyTaps(double* taps) const {
    std::memcpy(taps, outputTaps(), static_cast<size_t>(blockLength_) * sizeof(double));
}

// The weights are the spectrum of N real taps, bins 0 .. N: a non-finite tap makes every bin
// non-finite.
bool AdaptiveFilter::weightsFinite() const {
    return kernels_->allFinite(&weights_->re, 2 * (blockLength_ + 1));
}

// What a reset block does, except that the error output is the desired input as it entered.
void AdaptiveFilter::selfReset(double* error) {
    std::memcpy(error, desired_, static_cast<size_t>(blockLength_) * sizeof(double));
    resetState();
    selfResets_.store(selfResets_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}
