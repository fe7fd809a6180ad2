#include "plugins/common/streaming_filter.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

#include "dsp/dsp_memory.h"

namespace {

// An error sample in the caller's type. A finite error beyond float's range (a burst at the top
// of it, less a prediction of the other sign) comes out at the end of the range, never as an
// infinity.
template <typename Sample>
Sample toSample(double value) {
    if constexpr (std::is_same_v<Sample, float>) {
        constexpr double largest = std::numeric_limits<float>::max();
        return static_cast<float>(std::clamp(value, -largest, largest));
    } else {
        return value;
    }
}

}  // namespace

StreamingFilter::~StreamingFilter() {
    release();
}

void StreamingFilter::release() {
    filter_.stop();
    for (double** buffer : {&reference_, &desired_, &error_}) {
        dspFree(*buffer);
        *buffer = nullptr;
    }
    blockLength_ = 0;
    fill_ = 0;
}

bool StreamingFilter::allocate(int32_t blockLength, double stepSize, int32_t adaptationDelay) {
    FilterConfig config;
    config.length = blockLength;
    config.partition = blockLength;
    config.stepSize = stepSize;
    config.adaptationDelay = adaptationDelay;
    return allocate(config);
}

bool StreamingFilter::allocate(const FilterConfig& config) {
    release();
    const int32_t adaptationDelay = config.adaptationDelay;
    config_ = config;
    if (!filter_.start(config)) return false;
    const int32_t blockLength = filter_.blockLength();
    // From the DSP library's allocator, as the filter's own arrays.
    const auto bytes = static_cast<size_t>(blockLength) * sizeof(double);
    for (double** buffer : {&reference_, &desired_, &error_}) {
        *buffer = static_cast<double*>(dspMalloc(static_cast<int64_t>(bytes)));
        if (*buffer == nullptr) {
            release();
            return false;
        }
        std::memset(*buffer, 0, bytes);
    }
    blockLength_ = blockLength;
    delay_ = adaptationDelay;
    return true;
}

bool StreamingFilter::restart(int32_t adaptationDelay) {
    if (blockLength_ == 0) return false;
    filter_.restart(adaptationDelay);
    delay_ = adaptationDelay;
    const auto bytes = static_cast<size_t>(blockLength_) * sizeof(double);
    std::memset(reference_, 0, bytes);
    std::memset(desired_, 0, bytes);
    std::memset(error_, 0, bytes);
    fill_ = 0;
    return true;
}

template <typename Sample>
void StreamingFilter::run(const Sample* reference, const Sample* desired, Sample* error,
                          size_t frames) {
    if (!filter_.started()) {
        std::fill(error, error + frames, Sample{0});
        return;
    }
    const auto n = static_cast<size_t>(blockLength_);
    size_t done = 0;
    while (done < frames) {
        const auto fill = static_cast<size_t>(fill_);
        const size_t count = std::min(frames - done, n - fill);
        // Both inputs of this stretch are read before its error is written: the error buffer
        // may be one of them.
        for (size_t k = 0; k < count; ++k) {
            reference_[fill + k] = static_cast<double>(reference[done + k]);
            desired_[fill + k] = static_cast<double>(desired[done + k]);
        }
        for (size_t k = 0; k < count; ++k) error[done + k] = toSample<Sample>(error_[fill + k]);
        done += count;
        fill_ = static_cast<int32_t>(fill + count);
        if (fill_ == blockLength_) {
            filter_.process(reference_, desired_, error_, nullptr);
            fill_ = 0;
        }
    }
}

void StreamingFilter::process(const float* reference, const float* desired, float* error,
                              size_t frames) {
    run(reference, desired, error, frames);
}

void StreamingFilter::process(const double* reference, const double* desired, double* error,
                              size_t frames) {
    run(reference, desired, error, frames);
}
