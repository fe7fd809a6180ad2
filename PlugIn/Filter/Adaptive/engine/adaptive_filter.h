#pragma once

#include <atomic>
#include <cstdint>

#include "../dsp/complex64.h"
#include "../dsp/fft.h"
#include "../dsp/real_fft.h"
#include "filter_config.h"
#include "filter_kernels.h"
#include "robust_control.h"

// The constrained frequency-domain block LMS filter (overlap-save, transforms of L = 2N points,
// the step normalised per bin by a recursive estimate of the reference power), on blocks of N
// doubles. Every signal of the filter is real, so it runs on real-input transforms and keeps the
// N + 1 bins 0 .. N of each spectrum (the others are their conjugates).
//
// Recovery rules, checks around the block arithmetic that leave every block they do not act on
// exactly as the filter computes it:
// - A non-finite input sample enters as 0: it never reaches the history, the power estimate or
//   the weights.
// - A block diverged when its error or the weights after its update are not finite, or when its
//   largest error magnitude exceeds kRunawayRatio times the largest desired magnitude since the
//   run started or was last reset (this block's included). A diverged block resets the filter
//   as a reset block does, except that its error output is its desired input (as entered, so
//   with non-finite samples as 0): nothing cancelled, nothing lost. selfResets() counts them.
// - With the robust control (robust_control.h) the block's error is the foreground's, and the
//   rule above holds it: a non-finite or runaway output resets both paths. A background whose
//   weights are not finite or whose error runs away (kRunawayMicShare) is reset from the
//   foreground alone; backgroundResets() counts those. taps() are the foreground's, the ones
//   that make the output; both sets stay finite.
//
// The filter owns every array, its transforms' specification and work memory: start allocates
// them, stop and the destructor release them, and a block allocates nothing. The constraint
// leaves the taps in the time domain, so copyTaps takes no transform.
//
// Threads: start, stop, process and copyTaps belong to one thread at a time (the caller's block
// thread). setStepSize and requestReset may come from any thread at any time; each is one atomic
// store that the next block reads.
class AdaptiveFilter {
  public:
    // The largest block length whose 2N transform the FFT supports.
    static constexpr int32_t kMaxBlockLength = int32_t{1} << (FFT_MAX_ORDER - 1);

    AdaptiveFilter() = default;
    ~AdaptiveFilter();
    AdaptiveFilter(const AdaptiveFilter&) = delete;
    AdaptiveFilter& operator=(const AdaptiveFilter&) = delete;

    // Allocates for blocks of blockLength samples (a power of two from 1 to kMaxBlockLength),
    // all state zero, and loads the adaptation countdown with adaptationDelay (a negative delay
    // counts away from zero and never reaches it). Whatever an earlier start held is released
    // first. False, holding nothing, for another length or when memory cannot be had. A reset
    // requested before start stays requested: the first block is then a reset block.
    bool start(int32_t blockLength, double stepSize, int32_t adaptationDelay);
    // The same with a step control; the robust one needs a finite sample rate above 0 (false
    // otherwise).
    bool start(const FilterConfig& config);
    StepControl control() const { return control_; }
    double sampleRate() const { return sampleRate_; }

    // Releases what start allocated; the step size and a pending reset stay.
    void stop();

    bool started() const { return blockLength_ != 0; }
    // N while started, else 0.
    int32_t blockLength() const { return blockLength_; }

    // Applies from the next block.
    void setStepSize(double stepSize) { stepSize_.store(stepSize, std::memory_order_relaxed); }
    double stepSize() const { return stepSize_.load(std::memory_order_relaxed); }

    // The next block is a reset block: it takes its input in, then zeroes the weights, the
    // history and the power estimate, reloads the countdown, discards the input and outputs
    // zeros.
    void requestReset() { resetPending_.store(true, std::memory_order_relaxed); }
    bool resetPending() const { return resetPending_.load(std::memory_order_relaxed); }

    // One block of N samples: the reference and desired blocks in, the error block out (it
    // comes from the weights before this block's update) and, when taps is not null, the N
    // taps after it. The outputs may not overlap the inputs. Only while started.
    void process(const double* reference, const double* desired, double* error, double* taps);

    // The current N taps. Only while started.
    void copyTaps(double* taps) const;
    // The same taps in place, valid until the next block or stop.
    const double* taps() const { return outputTaps(); }

    // The blocks that reset the filter by the recovery rules since start. May be read from any
    // thread.
    uint64_t selfResets() const { return selfResets_.load(std::memory_order_relaxed); }
    // The robust control's background resets (always 0 for the module control). May be read
    // from any thread.
    uint64_t backgroundResets() const { return backgroundResets_.load(std::memory_order_relaxed); }

    // Test hook: false turns the recovery rules off (input taken as it comes, no self-reset),
    // so that tests can compare a run bit for bit with the bare arithmetic. On by default;
    // belongs to the block thread (set it between blocks).
    void setRecoveryRules(bool on) { recoveryRules_ = on; }

    // Test hook of the robust control: multiplies one path's taps and weights by `factor`, as a
    // runaway would leave them (between blocks, while started with the robust control).
    void scalePathForTest(bool foreground, double factor);

    // A block whose largest |error| exceeds this many times the largest |desired| since the run
    // started or was last reset has run away (80 dB). No converging or merely disturbed filter
    // comes near it: the demo's double talk stays near 21 dB, and the sharpest legitimate
    // transient known, N = 1 on int32 pins with reference blocks 1 then -1000 and desired
    // blocks 1e6 then 5, stays near 55 dB (61 dB at a step size of 1).
    static constexpr double kRunawayRatio = 1e4;

  private:
    void release();
    double takeInput(const double* reference, const double* desired);
    void resetState();
    bool filterAndAdapt(double* error);
    bool filterOnly(double* error, double bound);
    double boundOfBlock() const;
    bool countdownBlock(double* error, double bound);
    const double* outputTaps() const {
        return control_ == StepControl::Robust ? robust_.foregroundTaps : taps_;
    }

    // The robust control (adaptive_filter_robust.cpp).
    bool allocateRobust();
    void releaseRobust();
    void resetRobust();
    bool robustFilterAndAdapt(double* error);
    void robustStatistics();
    bool robustWantsCopy() const;
    void resetBackground();

    // The recovery rules.
    bool weightsFinite() const;
    void selfReset(double* error);

    int32_t blockLength_ = 0;
    StepControl control_ = StepControl::Module;
    double sampleRate_ = 0.0;
    RobustState robust_;
    std::atomic<uint64_t> backgroundResets_{0};  // written by the block thread only
    int32_t adaptDelay_ = 0;
    int32_t adaptCountdown_ = 0;
    std::atomic<double> stepSize_{0.0};
    std::atomic<bool> resetPending_{false};
    bool recoveryRules_ = true;
    double desiredPeak_ = 0.0;  // largest |desired| since start or the last reset
    const FilterKernels* kernels_ = &filterKernels();  // this block's loops
    std::atomic<uint64_t> selfResets_{0};              // written by the block thread only

    double* reference_ = nullptr;    // 2N: the previous block, then this block
    double* desired_ = nullptr;      // N: this block as it entered
    double* taps_ = nullptr;         // 2N: the N taps, then N zeros
    Complex64* spectrum_ = nullptr;  // N + 1 bins: the reference's
    Complex64* weights_ = nullptr;   // N + 1 bins: the filter's, the spectrum of taps_
    Complex64* scratch_ = nullptr;   // N + 1 bins, or 2N + 2 values in the time domain
    double* power_ = nullptr;        // N + 1 bins
    FftRealSpec* fftSpec_ = nullptr;
    uint8_t* fftWork_ = nullptr;
};

static_assert(std::atomic<double>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<uint64_t>::is_always_lock_free);
