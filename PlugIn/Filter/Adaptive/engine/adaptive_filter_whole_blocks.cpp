// The robust control over P > 1 partitions (adaptive_filter.h): a filter of one block of N
// adapts on the blocks of B, staged N samples at a time, and the partitions filter every block
// with its foreground's taps.
#include <cstring>
#include <initializer_list>
#include <new>

#include "dsp/dsp_memory.h"
#include "engine/adaptive_filter.h"

namespace {

double* allocateZeroed(int64_t count) {
    auto* array = static_cast<double*>(dspMalloc(count * int64_t{sizeof(double)}));
    if (array != nullptr) std::memset(array, 0, static_cast<size_t>(count) * sizeof(double));
    return array;
}

}  // namespace

// The one-block filter's own delay, in its blocks of N: the first whole one after the
// countdown of `adaptationDelay` blocks of B (a negative delay never ends, as in one block).
int32_t AdaptiveFilter::wholeBlocksDelay(int32_t adaptationDelay) const {
    if (adaptationDelay < 0) return adaptationDelay;
    const int64_t p = partitions_;
    return static_cast<int32_t>((int64_t{adaptationDelay} + p - 1) / p);
}

// After the partitioned arrays and their sizes.
bool AdaptiveFilter::startWholeBlocks(const FilterConfig& config) {
    const int32_t length = config.length;
    wholeBlocks_.reset(new (std::nothrow) AdaptiveFilter());
    if (!wholeBlocks_) return false;
    AdaptiveFilter& whole = *wholeBlocks_;
    // The partitioned filter takes the input in and holds its output to the rules; the
    // one-block filter adapts on what it admitted.
    whole.recoveryRules_ = false;
    FilterConfig wholeConfig = config;
    wholeConfig.partition = length;
    wholeConfig.adaptationDelay = wholeBlocksDelay(config.adaptationDelay);
    if (!whole.start(wholeConfig)) return false;
    stagedReference_ = allocateZeroed(length);
    stagedDesired_ = allocateZeroed(length);
    wholeError_ = allocateZeroed(length);
    staged_ = 0;
    pendingBurstLevel_ = -1.0;
    return stagedReference_ != nullptr && stagedDesired_ != nullptr && wholeError_ != nullptr;
}

void AdaptiveFilter::releaseWholeBlocks() {
    wholeBlocks_.reset();
    for (double** array : {&stagedReference_, &stagedDesired_, &wholeError_}) {
        dspFree(*array);
        *array = nullptr;
    }
    staged_ = 0;
}

// Both filters start again from nothing (the partitions' weights are zeroed with the rest).
void AdaptiveFilter::resetWholeBlocks() {
    wholeBlocks_->resetState();
    wholeBlocks_->foregroundChanged_ = false;
    staged_ = 0;
    pendingBurstLevel_ = -1.0;
}

// Where this block completed a whole block of N, the one-block filter has taken in every block up
// to it; else the burst may still be among the blocks staged (a hold of kLevelHoldSamples ends
// before a long N's whole block does), and the one-block filter forgets it after that block.
void AdaptiveFilter::forgetWholeBlocksBurst(double level) {
    if (staged_ != 0) {
        pendingBurstLevel_ = level;
        return;
    }
    wholeBlocks_->forgetBurst(level);
    backgroundResets_.store(wholeBlocks_->backgroundResets(), std::memory_order_relaxed);
}

void AdaptiveFilter::mirrorForeground() {
    AdaptiveFilter& whole = *wholeBlocks_;
    const double* taps = whole.foreground_.taps;
    const int32_t b = blockLength_;
    double* response = &constraintScratch_->re;
    for (int32_t p = 0; p < partitions_; ++p) {
        std::memcpy(response, taps + static_cast<int64_t>(p) * b,
                    static_cast<size_t>(b) * sizeof(double));
        std::memset(response + b, 0, static_cast<size_t>(b) * sizeof(double));
        dspFftRealFwd(response, filter_.weights + static_cast<int64_t>(p) * stride_, fftSpec_,
                      fftWork_);
    }
    whole.foregroundChanged_ = false;
    tapsViewCurrent_ = false;
}

// The block's output from the partitions, then the block staged; a whole block of N goes to
// the one-block filter, whose foreground, if it changed, filters from the next block on (as in
// one block: the weights that filter a block of N are those its decision left before it).
// Returns whether the output diverged (with the rules).
bool AdaptiveFilter::wholeBlocksFilterAndAdapt(double* error) {
    const int32_t n = blockLength_;
    const double bound = boundOfBlock();
    takeReferenceSpectrum();
    productSum(filter_, scratch_, nullptr);
    dspFftRealInvInPlace(scratch_, fftSpec_, fftWork_);
    const bool within = kernels_->subtractBounded(desired_, &scratch_->re + n, error, n, bound);

    const int64_t at = static_cast<int64_t>(staged_) * n;
    std::memcpy(stagedReference_ + at, reference_ + n, static_cast<size_t>(n) * sizeof(double));
    std::memcpy(stagedDesired_ + at, desired_, static_cast<size_t>(n) * sizeof(double));
    if (++staged_ == partitions_) {
        staged_ = 0;
        AdaptiveFilter& whole = *wholeBlocks_;
        whole.setStepSize(stepSize());
        whole.process(stagedReference_, stagedDesired_, wholeError_, nullptr);
        if (whole.foregroundChanged_) mirrorForeground();
        if (pendingBurstLevel_ >= 0.0) {
            whole.forgetBurst(pendingBurstLevel_);
            pendingBurstLevel_ = -1.0;
        }
        backgroundResets_.store(whole.backgroundResets_.load(std::memory_order_relaxed),
                                std::memory_order_relaxed);
    }
    return recoveryRules_ && !within;
}
