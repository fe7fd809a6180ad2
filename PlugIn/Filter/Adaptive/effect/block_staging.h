#pragma once

#include <cstdint>
#include <memory>

// A run's blocks as doubles, between the host's samples and the filter: the reference, desired,
// error and taps blocks of N values each. Allocated by Start, so that a block allocates nothing.
class BlockStaging {
  public:
    // N values per block, zero-filled; false (and nothing held) when memory cannot be had.
    bool allocate(int32_t blockLength);
    void release();

    double* reference() { return reference_.get(); }
    double* desired() { return desired_.get(); }
    double* error() { return error_.get(); }
    double* taps() { return taps_.get(); }

  private:
    std::unique_ptr<double[]> reference_;
    std::unique_ptr<double[]> desired_;
    std::unique_ptr<double[]> error_;
    std::unique_ptr<double[]> taps_;
};
