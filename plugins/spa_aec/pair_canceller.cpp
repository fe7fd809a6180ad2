#include "plugins/spa_aec/pair_canceller.h"

#include <algorithm>
#include <cfloat>
#include <new>

namespace {

// The engine's error is finite; a float must hold it too.
float toOutput(double error) {
    return static_cast<float>(
        std::clamp(error, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

}  // namespace

bool PairCanceller::start(const AecSettings& settings, uint32_t rate) {
    if (!filter_.start(settings, rate)) return false;
    block_ = static_cast<uint32_t>(filter_.blockLength());
    farEnd_.reset(new (std::nothrow) double[block_]());
    mic_.reset(new (std::nothrow) double[block_]());
    error_.reset(new (std::nothrow) double[block_]());
    queue_.reset(new (std::nothrow) float[2 * size_t{block_}]());
    if (!farEnd_ || !mic_ || !error_ || !queue_) return false;
    fill_ = 0;
    queueStart_ = 0;
    queued_ = 0;
    lag_ = 0;
    return true;
}

void PairCanceller::filterBlock() {
    filter_.process(farEnd_.get(), mic_.get(), error_.get());
    fill_ = 0;
}

void PairCanceller::queue(const double* values, uint32_t count) {
    const uint32_t capacity = 2 * block_;
    uint32_t at = (queueStart_ + queued_) % capacity;
    for (uint32_t k = 0; k < count; ++k) {
        queue_[at] = toOutput(values[k]);
        at = at + 1 == capacity ? 0 : at + 1;
    }
    queued_ += count;
}

void PairCanceller::queueZeros(uint32_t count) {
    const uint32_t capacity = 2 * block_;
    uint32_t at = (queueStart_ + queued_) % capacity;
    for (uint32_t k = 0; k < count; ++k) {
        queue_[at] = 0.0f;
        at = at + 1 == capacity ? 0 : at + 1;
    }
    queued_ += count;
}

void PairCanceller::unqueue(float* out, uint32_t count) {
    const uint32_t capacity = 2 * block_;
    for (uint32_t k = 0; k < count; ++k) {
        out[k] = queue_[queueStart_];
        queueStart_ = queueStart_ + 1 == capacity ? 0 : queueStart_ + 1;
    }
    queued_ -= count;
}

void PairCanceller::run(const float* mic, const float* farEnd, float* out, uint32_t n) {
    // Between calls, lag_ = fill_ + queued_: what has gone in and not yet come out. When this
    // call leaves more samples gathered than that, the output falls behind by the difference,
    // as zeros that come after everything already queued.
    const uint32_t remainder = static_cast<uint32_t>((uint64_t{fill_} + n) % block_);
    if (remainder > lag_) {
        queueZeros(remainder - lag_);
        lag_ = remainder;
    }
    uint32_t read = 0;
    uint32_t written = 0;
    while (read < n) {
        if (lag_ == 0 && n - read >= block_) {
            // In step with the caller: nothing gathered or queued, a whole block ahead.
            for (uint32_t k = 0; k < block_; ++k) {
                farEnd_[k] = static_cast<double>(farEnd[read + k]);
                mic_[k] = static_cast<double>(mic[read + k]);
            }
            filterBlock();
            for (uint32_t k = 0; k < block_; ++k) out[read + k] = toOutput(error_[k]);
            read += block_;
            written = read;
            continue;
        }
        const uint32_t count = std::min(block_ - fill_, n - read);
        for (uint32_t k = 0; k < count; ++k) {
            farEnd_[fill_ + k] = static_cast<double>(farEnd[read + k]);
            mic_[fill_ + k] = static_cast<double>(mic[read + k]);
        }
        fill_ += count;
        read += count;
        if (fill_ == block_) {
            filterBlock();
            queue(error_.get(), block_);
        }
        // Only as far as the input has been read: out may be the input's buffer.
        const uint32_t ready = std::min(queued_, read - written);
        unqueue(out + written, ready);
        written += ready;
    }
}
