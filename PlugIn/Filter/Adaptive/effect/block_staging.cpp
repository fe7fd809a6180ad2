#include "block_staging.h"

#include <new>

bool BlockStaging::allocate(int32_t blockLength) {
    release();
    if (blockLength <= 0) return false;
    const auto n = static_cast<size_t>(blockLength);
    for (std::unique_ptr<double[]>* block : {&reference_, &desired_, &error_, &taps_}) {
        block->reset(new (std::nothrow) double[n]());
        if (*block == nullptr) {
            release();
            return false;
        }
    }
    return true;
}

void BlockStaging::release() {
    for (std::unique_ptr<double[]>* block : {&reference_, &desired_, &error_, &taps_}) {
        block->reset();
    }
}
