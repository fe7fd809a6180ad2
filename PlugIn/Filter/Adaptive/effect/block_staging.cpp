/*
 * Obtains and frees the three zeroed sample blocks of a run, holding either all of them or none.
 */
#include "block_staging.h"

#include <cstring>
#include <initializer_list>

#include "../dsp/dsp_memory.h"

bool BlockStaging::allocate(int32_t blockLength) {
    release();
    if (blockLength <= 0) return false;
    // Widened before multiplying, as the byte count can exceed an int32.
    const int64_t bytes = int64_t{blockLength} * int64_t{sizeof(double)};
    for (double** block : {&reference_, &desired_, &error_}) {
        *block = static_cast<double*>(dspMalloc(bytes));
        if (*block == nullptr) {
            // Frees the blocks obtained before the one that failed.
            release();
            return false;
        }
        std::memset(*block, 0, static_cast<size_t>(bytes));
    }
    return true;
}

void BlockStaging::release() {
    for (double** block : {&reference_, &desired_, &error_}) {
        dspFree(*block);
        *block = nullptr;
    }
}
