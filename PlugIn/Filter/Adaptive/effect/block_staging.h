#pragma once

#include <cstdint>

// A run's blocks as doubles, between the host's samples and the filter: the reference, desired
// and error blocks of N values each. Allocated by Start, so that a block allocates nothing.
class BlockStaging {
  public:
    BlockStaging() = default;
    ~BlockStaging() { release(); }
    BlockStaging(const BlockStaging&) = delete;
    BlockStaging& operator=(const BlockStaging&) = delete;

    // N values per block, zero-filled; false (and nothing held) when memory cannot be had.
    bool allocate(int32_t blockLength);
    void release();

    double* reference() { return reference_; }
    double* desired() { return desired_; }
    double* error() { return error_; }

  private:
    double* reference_ = nullptr;
    double* desired_ = nullptr;
    double* error_ = nullptr;
};
