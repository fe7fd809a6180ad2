#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "dsp/complex64.h"
#include "dsp/fft.h"
#include "dsp/real_fft.h"
#include "engine/filter_config.h"
#include "engine/filter_kernels.h"
#include "engine/robust_control.h"

// The constrained frequency-domain block LMS filter (overlap-save, the step normalised per bin by
// a recursive estimate of the reference power), partitioned: N taps in P = N / B partitions of
// B taps, on blocks of B doubles with transforms of L = 2B points, so that its latency is B
// whatever N is (the multidelay, or partitioned block, filter). Every signal of the filter is
// real, so it runs on real-input transforms and keeps the B + 1 bins 0 .. B of each spectrum (the
// others are their conjugates).
//
// Per block, with X_p the reference spectrum of p blocks ago (the transform of 2B samples: the
// block before it and it), kept in a ring of the last P, and W_p partition p's weights:
// - output: y = the second half of the inverse transform of sum_p X_p W_p; error e = d - y;
// - normaliser: S = sum_p |X_p|^2 per bin, P = kPowerNewShare S + kPowerOldShare P, so that the
//   whole filter's step stays mu whatever P is (S has the scale of one spectrum of 2N points);
// - update: W_p += E conj(X_p) mu / (P + kStepRegulariser), E the transform of [0, e], for every
//   partition;
// - constraint: one partition per block in turn (partition c = the blocks adapted so far mod P)
//   is held to its B taps: its taps become the first half of its weights' impulse response and
//   its weights their spectrum. The others carry their unconstrained updates until their turn.
// With P = 1 (B = N) this is the unpartitioned filter, computed exactly as it always was: the
// update's impulse response is constrained before it is added to the taps, and the weights are
// the spectrum of the taps.
//
// Recovery rules, checks around the block arithmetic that leave every block they do not act on
// exactly as the filter computes it:
// - A non-finite input sample enters as 0: it never reaches the history, the power estimate or
//   the weights.
// - A block diverged when its error or the weights after its update are not finite, or when its
//   largest error magnitude exceeds kRunawayRatio times the desired level: the largest desired
//   magnitude since the run started or was last reset (this block's included), except that a
//   burst does not raise it for good. A block that raises the level more than kLevelJump times
//   raises it for kLevelHoldSamples samples (at least two blocks) only, unless the block that
//   ends that time is still within kLevelJump of it. So a burst of any size that ends within
//   that time bounds its own block and those right after it, and a filter it drove away resets
//   at the end of that time instead of running unbounded for the rest of the run; a sustained
//   level is kept as before. A diverged block resets the filter as a reset block does,
//   except that its error output is its desired input (as entered, so with non-finite samples
//   as 0): nothing cancelled, nothing lost. selfResets() counts them.
// - With the robust control (robust_control.h) the block's error is the foreground's, and the
//   rule above holds it: a non-finite or runaway output resets both weight sets. A background
//   whose weights are not finite or whose error runs away (kRunawayMicShare) is reset from the
//   foreground alone; backgroundResets() counts those. taps() are the foreground's, the ones
//   that make the output; both sets stay finite.
// - The robust control over P > 1 partitions adapts in blocks of N: a filter of one partition
//   (wholeBlocks_, the robust control as it runs in one block, without rules of its own) takes
//   the blocks N samples at a time, and whenever its foreground changes, its N taps become the
//   partitions' weights, which filter every block of B. The output keeps the latency of B and
//   is, to rounding, the one-block filter's: on speech the partitions' own adaptation converges
//   more slowly than one block's (in 2B-point bins the harmonics go unresolved, and the
//   partitions' inputs in a bin move together), which the two paths could not make up. The
//   adaptation delay then counts the first whole blocks of N after it (P of B each; silence
//   before the signal counts in it as below). A burst the level's hold forgets is forgotten
//   once the whole block it fell in has adapted (N may outlast the hold).
//
// Silence before the signal: while every sample taken in since start or the last reset is 0, a
// block outputs zeros and leaves the filter as it was (only the adaptation countdown counts it),
// so that a stream that starts with silence (an audio server before its links are made) gives
// the same output as one that starts at its first sample, whatever the partition count and the
// control. With one partition and the module's control the arithmetic of such a block leaves
// the same state and output anyway.
//
// The filter owns every array, its transforms' specification and work memory: start allocates
// them, stop and the destructor release them, and a block allocates nothing. With one partition
// the constraint leaves the taps in the time domain, so the taps take no transform; with more,
// the taps are the first halves of the partitions' impulse responses, P inverse transforms made
// when the taps are asked for (at most once a block), except with the robust control, whose
// taps are those of its one-block filter.
//
// Threads: start, stop, process, taps and copyTaps belong to one thread at a time (the caller's
// block thread). setStepSize and requestReset may come from any thread at any time; each is one
// atomic store that the next block reads.
class AdaptiveFilter {
  public:
    // The largest block length whose 2B transform the FFT supports.
    static constexpr int32_t kMaxBlockLength = int32_t{1} << (FFT_MAX_ORDER - 1);

    AdaptiveFilter() = default;
    ~AdaptiveFilter();
    AdaptiveFilter(const AdaptiveFilter&) = delete;
    AdaptiveFilter& operator=(const AdaptiveFilter&) = delete;

    // Allocates for N = config.length taps in blocks of B = config.partition samples (0: B = N),
    // both powers of two, 1 <= B <= N <= kMaxBlockLength, all state zero, and loads the
    // adaptation countdown with config.adaptationDelay blocks (a negative delay counts away from
    // zero and never reaches it). Whatever an earlier start held is released first. False,
    // holding nothing, for other lengths or when memory cannot be had. A reset requested before
    // start stays requested: the first block is then a reset block.
    // The robust control needs a finite sample rate above 0 (false otherwise).
    bool start(const FilterConfig& config);
    // The unpartitioned filter: N taps in blocks of N.
    bool start(int32_t blockLength, double stepSize, int32_t adaptationDelay);

    // A fresh run of the same length with another adaptation delay, allocating nothing: every
    // state zero and the self-reset count back to 0 as after start, the countdown loaded with
    // adaptationDelay. A pending reset stays pending. Only while started.
    void restart(int32_t adaptationDelay);

    StepControl control() const { return control_; }
    double sampleRate() const { return sampleRate_; }

    // Releases what start allocated; the step size and a pending reset stay.
    void stop();

    bool started() const { return blockLength_ != 0; }
    // B, the samples of one block, while started, else 0.
    int32_t blockLength() const { return blockLength_; }
    // N, the taps, while started, else 0.
    int32_t length() const { return blockLength_ * partitions_; }
    // P = N / B while started, else 0.
    int32_t partitions() const { return started() ? partitions_ : 0; }
    // Samples from an input sample to the error sample it makes: one block.
    int32_t latency() const { return blockLength_; }

    // Applies from the next block.
    void setStepSize(double stepSize) { stepSize_.store(stepSize, std::memory_order_relaxed); }
    double stepSize() const { return stepSize_.load(std::memory_order_relaxed); }

    // The next block is a reset block: it takes its input in, then zeroes the weights, the
    // history and the power estimate, reloads the countdown, discards the input and outputs
    // zeros.
    void requestReset() { resetPending_.store(true, std::memory_order_relaxed); }

    // One block of B samples: the reference and desired blocks in, the error block out (it
    // comes from the weights before this block's update) and, when taps is not null, the N
    // taps after it. The outputs may not overlap the inputs. Only while started.
    void process(const double* reference, const double* desired, double* error, double* taps);

    // The current N taps. Only while started.
    void copyTaps(double* taps) const;
    // The same taps in place, valid until the next block or stop.
    const double* taps() const;

    // The blocks that reset the filter by the recovery rules since start. May be read from any
    // thread.
    uint64_t selfResets() const { return selfResets_.load(std::memory_order_relaxed); }
    // The robust control's background resets (always 0 for the module control). May be read
    // from any thread.
    uint64_t backgroundResets() const { return backgroundResets_.load(std::memory_order_relaxed); }

    // A block whose largest |error| exceeds this many times the desired level has run away
    // (80 dB). No converging or merely disturbed filter comes near it: the demo's double talk
    // stays near 21 dB, and the sharpest legitimate transient known, N = 1 on int32 pins with
    // reference blocks 1 then -1000 and desired blocks 1e6 then 5, stays near 55 dB (61 dB at a
    // step size of 1).
    static constexpr double kRunawayRatio = 1e4;
    // A block raising the desired level more than this many times (40 dB) raises it for
    // kLevelHoldSamples samples (at least two blocks) only, unless the block that ends them is
    // within this factor of it; else the level goes back to the larger of the level before the
    // jump and that block's peak.
    static constexpr double kLevelJump = 100.0;
    static constexpr int64_t kLevelHoldSamples = 8192;

  private:
    // The tests' and the benchmarks' access, defined by them alone
    // (tests/support/filter_test_access.h): the recovery rules off, the partitions a block
    // constrains, a weight set scaled as a runaway leaves it, whether a reset is pending.
    friend struct AdaptiveFilterTestAccess;

    // One set of the filter's weights over the shared reference ring.
    struct WeightSet {
        Complex64* weights = nullptr;  // P stride_ bins: partition p's B + 1 from p stride_
        double* taps = nullptr;        // N + B: partition p's B taps from p B, then B zeros
    };

    void release();
    double takeInput(const double* reference, const double* desired, bool* silent);
    void silentBlock(double* error);
    void resetState();
    bool filterAndAdapt(double* error);
    bool filterOnly(double* error, double bound);
    double boundOfBlock() const;
    bool countdownBlock(double* error, double bound);
    // The weights that make the output: the foreground's with the robust control in one block.
    const WeightSet& outputSet() const {
        return control_ == StepControl::Robust && !wholeBlocks_ ? foreground_ : filter_;
    }

    // The partitioned filter's steps, over any weight set.
    // The spectrum of the reference window enters the ring as X_0.
    void takeReferenceSpectrum();
    // X_p: the reference spectrum of p blocks ago.
    const Complex64* referenceSpectrum(int32_t p) const { return ringOrder_[p]; }
    // out = sum_p X_p W_p (B + 1 bins); with P > 1 and norms not null, also norms = sum_p
    // |X_p|^2 per bin (the normaliser's S, in the same pass over the ring).
    void productSum(const WeightSet& set, Complex64* out, double* norms) const;
    // The normaliser's update from normSum_ (P > 1, after productSum gave it): the power
    // estimate and step_ of every bin.
    void normalise(double mu);
    // W_p += E conj(X_p) step for every partition (P > 1); true when every weight is finite.
    bool accumulateGradient(WeightSet& set, const Complex64* errorSpectrum,
                            const double* step) const;
    // Partition p's weights held to its B taps (P > 1); true when they are finite.
    bool constrainPartition(WeightSet& set, int32_t p) const;
    // The partitioned update (P > 1): accumulateGradient, then the partitions whose turn it is
    // constrained. True when every weight is finite.
    bool adaptPartitions(WeightSet& set, const Complex64* errorSpectrum, const double* step);
    // The unpartitioned filter's update and constraint (P = 1), the gradient made in place of
    // the error spectrum.
    void adaptWhole(WeightSet& set, Complex64* errorSpectrum);

    // The robust control (adaptive_filter_robust.cpp).
    bool allocateRobust();
    void releaseRobust();
    void resetRobust();
    bool robustFilterAndAdapt(double* error);
    void robustStatistics();
    bool robustWantsCopy();
    void copySet(const WeightSet& from, WeightSet& to) const;
    void resetBackground();
    void forgetBurst(double level);
    // One weight set's taps and weights multiplied by `factor`, as a runaway would leave them
    // (the tests' access; between blocks, with the robust control).
    void scalePath(bool foreground, double factor);

    // The robust control over partitions (adaptive_filter_whole_blocks.cpp).
    bool startWholeBlocks(const FilterConfig& config);
    void releaseWholeBlocks();
    void resetWholeBlocks();
    int32_t wholeBlocksDelay(int32_t adaptationDelay) const;
    bool wholeBlocksFilterAndAdapt(double* error);
    // The one-block filter's foreground taps as the partitions' weights.
    void mirrorForeground();
    // forgetBurst for the one-block filter, once it has adapted on the blocks up to this one.
    void forgetWholeBlocksBurst(double level);

    // The recovery rules. (The module control's partitioned update checks its weights as it
    // makes them.)
    void holdDesiredLevel(double blockPeak);
    bool weightsFinite() const;
    void selfReset(double* error);

    StepControl control_ = StepControl::Module;
    double sampleRate_ = 0.0;
    WeightSet foreground_;  // the robust control's in one block (null otherwise)
    RobustState robust_;
    bool foregroundChanged_ = false;  // since the filter that adapts in whole blocks read it
    // The robust control over P > 1 partitions: the filter of one block of N that adapts, and
    // the blocks of B staged for it (N each).
    std::unique_ptr<AdaptiveFilter> wholeBlocks_;
    double* stagedReference_ = nullptr;
    double* stagedDesired_ = nullptr;
    double* wholeError_ = nullptr;
    // forgetBurst's level, to be forgotten after the whole block being staged; -1: none.
    double pendingBurstLevel_ = -1.0;
    int32_t staged_ = 0;                         // blocks of B staged
    std::atomic<uint64_t> backgroundResets_{0};  // written by the block thread only
    int32_t blockLength_ = 0;                    // B
    int32_t partitions_ = 1;                     // P
    int32_t bins_ = 0;                           // B + 1
    int32_t stride_ = 0;  // bins from one partition's spectrum or weights to the next's
    // The values of a weight set's or the ring's spectra, P stride_.
    int64_t weightCount() const { return static_cast<int64_t>(partitions_) * stride_; }
    int32_t adaptDelay_ = 0;
    int32_t adaptCountdown_ = 0;
    std::atomic<double> stepSize_{0.0};
    std::atomic<bool> resetPending_{false};
    bool recoveryRules_ = true;
    int32_t constraintsPerBlock_ = 1;
    double desiredPeak_ = 0.0;  // the desired level the bound holds to, see holdDesiredLevel
    double jumpBase_ = -1.0;    // the level before a jump still on hold, else -1
    int64_t levelAge_ = 0;      // samples since that jump
    bool heardInput_ = false;   // a non-zero input sample since start or the last reset
    const FilterKernels* kernels_ = &filterKernels();  // this block's loops
    std::atomic<uint64_t> selfResets_{0};              // written by the block thread only

    double* reference_ = nullptr;            // 2B: the previous block, then this block
    double* desired_ = nullptr;              // B: this block as it entered
    Complex64* ring_ = nullptr;              // P (B + 1) bins: the last P reference spectra
    int32_t newest_ = 0;                     // the ring's slot of X_0
    const Complex64** ringOrder_ = nullptr;  // P: X_0 .. X_(P-1) in the ring
    int32_t nextConstrained_ = 0;            // the partition the next adapting block constrains
    WeightSet filter_;
    Complex64* scratch_ = nullptr;            // B + 1 bins, or 2B + 2 values in the time domain
    double* power_ = nullptr;                 // B + 1 bins: the normaliser
    double* normSum_ = nullptr;               // B + 1 bins: S, this block's (P > 1)
    double* step_ = nullptr;                  // B + 1 bins: mu / (P + kStepRegulariser) (P > 1)
    Complex64* constraintScratch_ = nullptr;  // B + 1 bins (P > 1)
    double* tapsView_ = nullptr;              // N: the taps as taps() gives them (P > 1)
    mutable bool tapsViewCurrent_ = false;
    FftRealSpec* fftSpec_ = nullptr;
    uint8_t* fftWork_ = nullptr;
};

static_assert(std::atomic<double>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<uint64_t>::is_always_lock_free);
