#include "engine/adaptive_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <type_traits>

#include "dsp/dsp_memory.h"
#include "engine/filter_limits.h"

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

template <typename T>
void copyArray(const T* from, T* to, int64_t count) {
    std::memcpy(to, from, static_cast<size_t>(count) * sizeof(T));
}

}  // namespace

// The level the next block's bound holds to: the largest block peak since start or the last
// reset, as long as the signal bears it out. A block that raises the level more than
// kLevelJump times raises it provisionally, for kLevelHoldSamples samples (at least two
// blocks); a block that ends that time within kLevelJump of the new level bears it out, else
// the level goes back to the larger of what it was and that block's peak. So a burst however
// large, shorter than that time, bounds its own block and those right after it, but not the
// rest of the run.
void AdaptiveFilter::holdDesiredLevel(double blockPeak) {
    if (jumpBase_ >= 0.0) {
        desiredPeak_ = std::max(desiredPeak_, blockPeak);
        levelAge_ += blockLength_;
        if (levelAge_ < std::max(kLevelHoldSamples, 2 * int64_t{blockLength_})) return;
        if (blockPeak * kLevelJump < desiredPeak_) {
            desiredPeak_ = std::max(jumpBase_, blockPeak);
            if (control_ == StepControl::Robust) {
                if (wholeBlocks_) {
                    forgetWholeBlocksBurst(desiredPeak_);
                } else {
                    forgetBurst(desiredPeak_);
                }
            }
        }
        jumpBase_ = -1.0;
        return;
    }
    if (blockPeak > desiredPeak_) {
        if (desiredPeak_ > 0.0 && blockPeak > kLevelJump * desiredPeak_) {
            jumpBase_ = desiredPeak_;
            levelAge_ = 0;
        }
        desiredPeak_ = blockPeak;
    }
}

AdaptiveFilter::~AdaptiveFilter() {
    release();
}

bool AdaptiveFilter::start(int32_t blockLength, double stepSize, int32_t adaptationDelay) {
    return start(FilterConfig{.length = blockLength,
                              .partition = blockLength,
                              .stepSize = stepSize,
                              .adaptationDelay = adaptationDelay});
}

bool AdaptiveFilter::start(const FilterConfig& config) {
    release();
    setStepSize(config.stepSize);
    adaptDelay_ = config.adaptationDelay;
    adaptCountdown_ = config.adaptationDelay;
    desiredPeak_ = 0.0;
    jumpBase_ = -1.0;
    levelAge_ = 0;
    selfResets_.store(0, std::memory_order_relaxed);
    backgroundResets_.store(0, std::memory_order_relaxed);
    control_ = config.control;
    sampleRate_ = config.sampleRate;
    if (control_ == StepControl::Robust &&
        !(std::isfinite(config.sampleRate) && config.sampleRate > 0.0)) {
        return false;
    }
    const int32_t length = config.length;
    const int32_t block = config.partition == 0 ? length : config.partition;
    if (!filter_limits::isFilterPartition(length, block)) return false;
    const int64_t b = block;
    const int64_t p = length / block;
    const int64_t bins = b + 1;
    // Each partition's spectra and weights start on a 64-byte boundary (dspMalloc aligns the
    // arrays): the vector loops' loads never straddle a cache line.
    const int64_t stride = (bins + 3) / 4 * 4;

    const auto allocate = [](auto*& array, int64_t count) {
        using T = std::remove_reference_t<decltype(*array)>;
        array = static_cast<T*>(dspMalloc(count * int64_t{sizeof(T)}));
        if (array != nullptr) zeroArray(array, count);
        return array != nullptr;
    };
    bool allocated = allocate(reference_, 2 * b) && allocate(desired_, b) &&
                     allocate(ring_, p * stride) && allocate(filter_.weights, p * stride) &&
                     allocate(filter_.taps, length + b) && allocate(scratch_, bins) &&
                     allocate(power_, bins);
    if (allocated && p > 1) {
        allocated = allocate(normSum_, bins) && allocate(step_, bins) &&
                    allocate(constraintScratch_, bins) && allocate(tapsView_, length);
    }
    if (allocated) {
        ringOrder_ =
            static_cast<const Complex64**>(dspMalloc(p * int64_t{sizeof(const Complex64*)}));
        allocated = ringOrder_ != nullptr;
    }
    if (!allocated) {
        release();
        return false;
    }

    FftRealSpec* spec = nullptr;
    if (dspFftRealCreate(&spec, orderOf(2 * block), FFT_SCALE_INV, 0) != DSP_STATUS_OK ||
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
    blockLength_ = block;
    partitions_ = static_cast<int32_t>(p);
    bins_ = static_cast<int32_t>(bins);
    stride_ = static_cast<int32_t>(stride);
    newest_ = 0;
    nextConstrained_ = 0;
    tapsViewCurrent_ = false;
    heardInput_ = false;
    const bool robustAllocated = control_ != StepControl::Robust ? true
                                 : p > 1                         ? startWholeBlocks(config)
                                                                 : allocateRobust();
    if (!robustAllocated) {
        release();
        return false;
    }
    return true;
}

void AdaptiveFilter::restart(int32_t adaptationDelay) {
    adaptDelay_ = adaptationDelay;
    if (wholeBlocks_) wholeBlocks_->restart(wholeBlocksDelay(adaptationDelay));
    resetState();
    selfResets_.store(0, std::memory_order_relaxed);
    backgroundResets_.store(0, std::memory_order_relaxed);
}

void AdaptiveFilter::stop() {
    release();
}

void AdaptiveFilter::release() {
    for (double** array :
         {&reference_, &desired_, &filter_.taps, &power_, &normSum_, &step_, &tapsView_}) {
        dspFree(*array);
        *array = nullptr;
    }
    for (Complex64** array : {&ring_, &filter_.weights, &scratch_, &constraintScratch_}) {
        dspFree(*array);
        *array = nullptr;
    }
    releaseRobust();
    releaseWholeBlocks();
    dspFree(static_cast<void*>(ringOrder_));
    ringOrder_ = nullptr;
    if (fftSpec_ != nullptr) dspFftRealFree(fftSpec_);
    fftSpec_ = nullptr;
    dspFree(fftWork_);
    fftWork_ = nullptr;
    blockLength_ = 0;
    partitions_ = 1;
    bins_ = 0;
    stride_ = 0;
}

// The previous reference block moves to the first half; the new blocks come in. Returns the
// largest |desired| of the block as it entered (0 without the rules).
// *silent tells whether both blocks entered as nothing but zeros (never without the rules).
double AdaptiveFilter::takeInput(const double* reference, const double* desired, bool* silent) {
    const int32_t n = blockLength_;
    double* current = reference_ + n;
    copyArray(current, reference_, n);
    if (!recoveryRules_) {
        copyArray(reference, current, n);
        copyArray(desired, desired_, n);
        *silent = false;
        return 0.0;
    }
    const double referencePeak = kernels_->admit(reference, current, n);
    const double desiredPeak = kernels_->admit(desired, desired_, n);
    *silent = referencePeak == 0.0 && desiredPeak == 0.0;
    return desiredPeak;
}

// A block of silence before any signal: the countdown counts it, nothing else moves.
void AdaptiveFilter::silentBlock(double* error) {
    // As countdownBlock counts: a negative delay away from zero, down to the bottom of the range.
    if (adaptCountdown_ != 0 && adaptCountdown_ != std::numeric_limits<int32_t>::min()) {
        --adaptCountdown_;
    }
    // The filter that adapts in whole blocks has taken nothing in yet: its countdown follows.
    if (wholeBlocks_) wholeBlocks_->adaptCountdown_ = wholeBlocksDelay(adaptCountdown_);
    zeroArray(error, blockLength_);
}

// The filter starts again from nothing; the block's input is discarded.
void AdaptiveFilter::resetState() {
    const int64_t b = blockLength_;
    const int64_t p = partitions_;
    zeroArray(reference_, 2 * b);
    zeroArray(desired_, b);
    zeroArray(ring_, weightCount());
    zeroArray(filter_.weights, weightCount());
    zeroArray(filter_.taps, p * b + b);
    zeroArray(scratch_, bins_);
    zeroArray(power_, bins_);
    newest_ = 0;
    nextConstrained_ = 0;
    adaptCountdown_ = adaptDelay_;
    desiredPeak_ = 0.0;
    heardInput_ = false;
    jumpBase_ = -1.0;
    levelAge_ = 0;
    if (wholeBlocks_) {
        resetWholeBlocks();
    } else if (control_ == StepControl::Robust) {
        resetRobust();
    }
}

void AdaptiveFilter::takeReferenceSpectrum() {
    newest_ = newest_ + 1 == partitions_ ? 0 : newest_ + 1;
    dspFftRealFwd(reference_, ring_ + static_cast<int64_t>(newest_) * stride_, fftSpec_, fftWork_);
    for (int32_t p = 0, slot = newest_; p < partitions_; ++p) {
        ringOrder_[p] = ring_ + static_cast<int64_t>(slot) * stride_;
        slot = slot == 0 ? partitions_ - 1 : slot - 1;
    }
}

// One pass per partition, the block's sums (B + 1 bins) staying in the first-level cache while
// the partitions' spectra and weights stream past.
void AdaptiveFilter::productSum(const WeightSet& set, Complex64* out, double* norms) const {
    if (partitions_ == 1) {
        kernels_->multiply(referenceSpectrum(0), set.weights, out, bins_);
        return;
    }
    zeroArray(out, bins_);
    if (norms != nullptr) zeroArray(norms, bins_);
    for (int32_t p = 0; p < partitions_; ++p) {
        kernels_->multiplyAdd(referenceSpectrum(p), set.weights + static_cast<int64_t>(p) * stride_,
                              out, norms, bins_);
    }
}

void AdaptiveFilter::normalise(double mu) {
    kernels_->normalisedSteps(normSum_, power_, step_, bins_, mu);
}

bool AdaptiveFilter::accumulateGradient(WeightSet& set, const Complex64* errorSpectrum,
                                        const double* step) const {
    bool finite = true;
    for (int32_t p = 0; p < partitions_; ++p) {
        finite &=
            kernels_->accumulateGradient(referenceSpectrum(p), errorSpectrum, step,
                                         set.weights + static_cast<int64_t>(p) * stride_, bins_);
    }
    return finite;
}

// The first half of the partition's impulse response becomes its taps, the second half zero,
// and the weights the spectrum of that.
bool AdaptiveFilter::constrainPartition(WeightSet& set, int32_t p) const {
    Complex64* weights = set.weights + static_cast<int64_t>(p) * stride_;
    double* response = &constraintScratch_->re;
    dspFftRealInv(weights, response, fftSpec_, fftWork_);
    copyArray(response, set.taps + static_cast<int64_t>(p) * blockLength_, blockLength_);
    zeroArray(response + blockLength_, blockLength_);
    dspFftRealFwd(response, weights, fftSpec_, fftWork_);
    return kernels_->allFinite(&weights->re, 2 * bins_);
}

// Every partition's weights are checked as they are updated, the constrained ones again.
bool AdaptiveFilter::adaptPartitions(WeightSet& set, const Complex64* errorSpectrum,
                                     const double* step) {
    bool finite = accumulateGradient(set, errorSpectrum, step);
    const int32_t count = std::clamp(constraintsPerBlock_, 1, partitions_);
    for (int32_t k = 0; k < count; ++k) {
        finite &= constrainPartition(set, nextConstrained_);
        nextConstrained_ = nextConstrained_ + 1 == partitions_ ? 0 : nextConstrained_ + 1;
    }
    return finite;
}

// The gradient's impulse response keeps taps 0 .. N-1 only. The weights are the spectrum of the
// taps and N zeros, so adding the first half of G's impulse response to the taps and
// transforming them gives the constrained W + G.
void AdaptiveFilter::adaptWhole(WeightSet& set, Complex64* errorSpectrum) {
    // P updated, then G = E conj(X) mu / (P + kStepRegulariser).
    kernels_->gradient(referenceSpectrum(0), errorSpectrum, power_, bins_, stepSize());
    dspFftRealInvInPlace(errorSpectrum, fftSpec_, fftWork_);
    kernels_->addTo(&errorSpectrum->re, set.taps, blockLength_);
    dspFftRealFwd(set.taps, set.weights, fftSpec_, fftWork_);
}

// The block's output y = the second half of the inverse transform of sum X_p W_p, and its error
// e = d - y; leaves [0, e] in the scratch array's 2B values and (P > 1) the norms' sum in
// normSum_. True when every |e| <= bound.
bool AdaptiveFilter::filterOnly(double* error, double bound) {
    const int32_t n = blockLength_;
    productSum(filter_, scratch_, normSum_);
    dspFftRealInvInPlace(scratch_, fftSpec_, fftWork_);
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
// not either). Only the power estimate moves. A spectrum that came in earlier was finite, or its
// block reset the filter. Returns whether the block diverged.
bool AdaptiveFilter::countdownBlock(double* error, double bound) {
    // A negative delay counts away from zero and stops at the bottom of the range.
    if (adaptCountdown_ != std::numeric_limits<int32_t>::min()) --adaptCountdown_;
    if (partitions_ == 1) {
        kernels_->updatePower(referenceSpectrum(0), power_, bins_);
    } else {
        productSum(filter_, scratch_, normSum_);  // for the norms: the weights are zero
        normalise(stepSize());
    }
    if (kernels_->allFinite(&referenceSpectrum(0)->re, 2 * bins_)) {
        copyArray(desired_, error, blockLength_);
        return false;
    }
    return !filterOnly(error, bound) && recoveryRules_;
}

bool AdaptiveFilter::filterAndAdapt(double* error) {
    const bool whole = partitions_ == 1;
    const double bound = boundOfBlock();
    takeReferenceSpectrum();  // X_0
    if (adaptCountdown_ != 0) return countdownBlock(error, bound);

    const bool within = filterOnly(error, bound);
    dspFftRealFwdInPlace(scratch_, fftSpec_, fftWork_);  // E
    if (whole) {
        adaptWhole(filter_, scratch_);
        return recoveryRules_ && (!within || !weightsFinite());
    }
    normalise(stepSize());
    const bool finite = adaptPartitions(filter_, scratch_, step_);
    return recoveryRules_ && (!within || !finite);
}

void AdaptiveFilter::process(const double* reference, const double* desired, double* error,
                             double* taps) {
    kernels_ = &filterKernels();
    tapsViewCurrent_ = false;
    bool silent = false;
    const double blockPeak = takeInput(reference, desired, &silent);
    // Taken in one step, so a request made while this block runs waits for the next one.
    if (resetPending_.exchange(false, std::memory_order_relaxed)) {
        resetState();
        zeroArray(error, blockLength_);
    } else if (silent && !heardInput_) {
        silentBlock(error);
    } else {
        heardInput_ = true;
        // The bound a block's error is held to includes its own desired block. Until a desired
        // sample is non-zero the weights stay exactly zero and so does the error, which a bound
        // of zero then admits.
        const double level = desiredPeak_;
        desiredPeak_ = std::max(level, blockPeak);
        const bool diverged =
            control_ == StepControl::Robust ? robustFilterAndAdapt(error) : filterAndAdapt(error);
        if (diverged) {
            selfReset(error);
        } else {
            desiredPeak_ = level;
            holdDesiredLevel(blockPeak);
        }
    }
    if (taps != nullptr) copyTaps(taps);
}

// With one partition the taps are kept in the time domain by the constraint: no transform. With
// more, each partition's are the first half of its weights' impulse response; the robust
// control's are its one-block filter's foreground.
const double* AdaptiveFilter::taps() const {
    if (wholeBlocks_) return wholeBlocks_->taps();
    const WeightSet& set = outputSet();
    if (partitions_ == 1) return set.taps;
    if (!tapsViewCurrent_) {
        double* response = &constraintScratch_->re;
        for (int32_t p = 0; p < partitions_; ++p) {
            dspFftRealInv(set.weights + static_cast<int64_t>(p) * stride_, response, fftSpec_,
                          fftWork_);
            copyArray(response, tapsView_ + static_cast<int64_t>(p) * blockLength_, blockLength_);
        }
        tapsViewCurrent_ = true;
    }
    return tapsView_;
}

void AdaptiveFilter::copyTaps(double* taps) const {
    copyArray(this->taps(), taps, length());
}

// The weights of each partition are the spectrum of B real taps (and of what the partition's
// unconstrained updates added since its last constraint), bins 0 .. B: a non-finite tap makes
// every bin of its partition non-finite.
bool AdaptiveFilter::weightsFinite() const {
    return kernels_->allFinite(&filter_.weights->re, static_cast<int32_t>(2 * weightCount()));
}

// What a reset block does, except that the error output is the desired input as it entered.
void AdaptiveFilter::selfReset(double* error) {
    copyArray(desired_, error, blockLength_);
    resetState();
    selfResets_.store(selfResets_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}
