#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/adaptive_filter.h"

// The adaptive filter behind a stream of any block sizes: samples are gathered into the filter's
// blocks of B (B = N unless partitioned), each full block runs through the filter, and its error
// comes back while the next block is gathered. The error stream is therefore the filter's error
// delayed by exactly B samples (the latency), whatever sizes the caller's blocks have, and the
// first B samples out are zeros.
//
// allocate allocates; everything else, process and restart included, allocates nothing and
// takes no lock. One thread at a time calls process; setStepSize and requestReset follow the
// filter's own rules.
class StreamingFilter {
  public:
    StreamingFilter() = default;
    ~StreamingFilter();
    StreamingFilter(const StreamingFilter&) = delete;
    StreamingFilter& operator=(const StreamingFilter&) = delete;

    // Allocates for blocks of blockLength samples (a power of two the filter supports) and
    // starts the filter with the step size and adaptation delay. False, holding nothing, when
    // the length is not one the filter can run or memory cannot be had.
    bool allocate(int32_t blockLength, double stepSize, int32_t adaptationDelay);
    // The same with the filter's whole start configuration (its step control and sample rate).
    bool allocate(const FilterConfig& config);

    // A fresh filter with another adaptation delay: the stream starts again from silence.
    // Allocates nothing. False when nothing was allocated (process then writes zeros).
    bool restart(int32_t adaptationDelay);

    bool ready() const { return filter_.started(); }
    // B, the filter's block (its partition), while ready.
    int32_t blockLength() const { return blockLength_; }
    // N, the taps, while ready.
    int32_t length() const { return filter_.length(); }
    // Samples between a sample going in and its error coming out: B.
    int32_t latency() const { return blockLength_; }
    int32_t adaptationDelay() const { return delay_; }
    uint64_t selfResets() const { return filter_.selfResets(); }
    uint64_t backgroundResets() const { return filter_.backgroundResets(); }
    StepControl control() const { return config_.control; }
    double sampleRate() const { return config_.sampleRate; }

    void setStepSize(double stepSize) { filter_.setStepSize(stepSize); }
    double stepSize() const { return filter_.stepSize(); }
    // The block being gathered becomes a reset block (the filter's rule: its error is zeros,
    // and the filter starts from nothing after it).
    void requestReset() { filter_.requestReset(); }

    // frames samples of each input in, as many error samples out. error may be the same
    // buffer as reference or desired (each is read before the error is written over it). A
    // float error beyond float's range is put out at its end: finite input gives finite output.
    void process(const float* reference, const float* desired, float* error, size_t frames);
    void process(const double* reference, const double* desired, double* error, size_t frames);

    // The filter's current N taps. Only while ready.
    void copyTaps(double* taps) { filter_.copyTaps(taps); }

  private:
    template <typename Sample>
    void run(const Sample* reference, const Sample* desired, Sample* error, size_t frames);
    void release();

    AdaptiveFilter filter_;
    FilterConfig config_;  // of the last allocate
    int32_t blockLength_ = 0;
    int32_t delay_ = 0;
    int32_t fill_ = 0;             // samples of the current block gathered so far
    double* reference_ = nullptr;  // the block being gathered, N each
    double* desired_ = nullptr;
    double* error_ = nullptr;  // the error of the last full block, handed out meanwhile
};
