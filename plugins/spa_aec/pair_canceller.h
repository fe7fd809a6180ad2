#pragma once

#include <cstdint>
#include <memory>

#include "plugins/spa_aec/aec_settings.h"
#include "plugins/spa_aec/echo_path_filter.h"

// One microphone channel and the far-end channel it is paired with, through one filter, for
// calls of any length. Whole blocks are filtered straight from the caller's buffers. A call
// that ends inside a block keeps the rest of the block for the next call; its output is then
// short of errors by that remainder, so the stream is delayed by it (zeros inserted once) and
// stays delayed: from then on the output lags the microphone by lag() samples. Calls of whole
// blocks keep lag() at 0, and a later remainder only ever raises it (at most the block length
// less one), so the stream never loses or repeats a sample.
//
// start allocates; run allocates nothing and takes no lock.
class PairCanceller {
  public:
    bool start(const AecSettings& settings, uint32_t rate);

    // n samples of the microphone and the far end in, n of the microphone without the echo
    // out. out may be the same buffer as mic or farEnd: every sample is read before the
    // output at its place is written.
    void run(const float* mic, const float* farEnd, float* out, uint32_t n);

    uint32_t lag() const { return lag_; }
    uint32_t blockLength() const { return block_; }
    const EchoPathFilter& filter() const { return filter_; }

  private:
    void filterBlock();
    void queue(const double* values, uint32_t count);
    void queueZeros(uint32_t count);
    void unqueue(float* out, uint32_t count);

    EchoPathFilter filter_;
    uint32_t block_ = 0;
    std::unique_ptr<double[]> farEnd_;  // the block being gathered, block_ each
    std::unique_ptr<double[]> mic_;
    std::unique_ptr<double[]> error_;
    uint32_t fill_ = 0;  // samples of the block being gathered
    // Errors computed and not yet handed out, a ring of 2 blocks: fewer than one block
    // waits between calls, and one block joins it before it is drained.
    std::unique_ptr<float[]> queue_;
    uint32_t queueStart_ = 0;
    uint32_t queued_ = 0;
    uint32_t lag_ = 0;
};
