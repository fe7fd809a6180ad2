#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "dsp/dsp_memory.h"

// A run's blocks as doubles, between the host's samples and the filter: the reference, desired
// and error blocks of N values each. Allocated by Start, so that a block allocates nothing.
class BlockStaging {
  public:
    BlockStaging() = default;
    ~BlockStaging() { release(); }
    BlockStaging(const BlockStaging&) = delete;
    BlockStaging& operator=(const BlockStaging&) = delete;

    // N values per block, zero-filled; false (and nothing held) when memory cannot be had.
    bool allocate(int32_t blockLength) {
        release();
        if (blockLength <= 0) return false;
        const int64_t bytes = int64_t{blockLength} * int64_t{sizeof(double)};
        for (double** block : {&reference_, &desired_, &error_}) {
            *block = static_cast<double*>(dspMalloc(bytes));
            if (*block == nullptr) {
                release();
                return false;
            }
            std::memset(*block, 0, static_cast<size_t>(bytes));
        }
        return true;
    }
    void release() {
        for (double** block : {&reference_, &desired_, &error_}) {
            dspFree(*block);
            *block = nullptr;
        }
    }

    double* reference() { return reference_; }
    double* desired() { return desired_; }
    double* error() { return error_; }

  private:
    double* reference_ = nullptr;
    double* desired_ = nullptr;
    double* error_ = nullptr;
};
