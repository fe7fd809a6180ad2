/*
 * Obtains and frees the memory and FFT objects of a run as one unit. Acquiring checks the length,
 * then takes the arrays, the FFT specification and the work area in that order, and a failure at
 * any stage hands the partial set to the release function. Acquiring overwrites the references
 * without freeing them, so a caller releases first, as start does. Releasing empties each
 * reference, which lets it be repeated.
 */
#include "run_resources.h"

#include <cstring>

#include "../dsp/dsp_memory.h"
#include "../effect/plugin.h"
#include "power_of_two.h"

namespace {

// The seven array references in declaration order.
template <typename Visit>
void forEachArray(PlugIn& p, Visit visit) {
    // Acquire and release both walk this list, so an array missing here would be neither allocated
    // nor freed.
    for (Complex64** array : {&p.refBuf, &p.desiredBuf, &p.weights, &p.scratchBuf, &p.errorBuf,
                              &p.stepBuf, &p.powerBuf}) {
        visit(*array);
    }
}

}  // namespace

bool acquireRunResources(PlugIn& p, int32_t fftLength) {
    if (fftLength <= 0) return false;
    const int32_t order = testPowerOfTwo(fftLength).order;
    // An order the FFT rejects would fail only after the arrays were filled; ask for nothing.
    if (order > FFT_MAX_ORDER) return false;

    // Computed in 64 bits because a large length times the element size exceeds the 32-bit range.
    const int64_t arrayBytes = int64_t{fftLength} * int64_t{sizeof(Complex64)};
    bool complete = true;
    forEachArray(p, [&](Complex64*& array) {
        // After one failure the remaining arrays are not requested and keep the null they had on
        // entry.
        if (!complete) return;
        array = static_cast<Complex64*>(dspMalloc(arrayBytes));
        if (array == nullptr) {
            complete = false;
        } else {
            std::memset(array, 0, static_cast<size_t>(arrayBytes));
        }
    });

    if (complete) {
        // The specification goes through a local, so the plug-in's reference is either a usable
        // object or null when the release function looks at it.
        FftSpec* spec = nullptr;
        complete = dspFftCreate(&spec, order, FFT_SCALE_INV, 0) == DSP_STATUS_OK && spec != nullptr;
        p.fftSpec = complete ? spec : nullptr;
    }
    if (complete) {
        int32_t workBytes = 0;
        complete = dspFftWorkSize(p.fftSpec, &workBytes) == DSP_STATUS_OK && workBytes >= 0;
        // A work size of 0 is a valid, empty work area.
        if (complete && workBytes > 0) {
            p.fftWork = static_cast<uint8_t*>(dspMalloc(workBytes));
            complete = p.fftWork != nullptr;
        }
    }
    if (!complete) releaseRunResources(p);
    return complete;
}

void releaseRunResources(PlugIn& p) {
    forEachArray(p, [](Complex64*& array) {
        dspFree(array);
        array = nullptr;
    });
    if (p.fftSpec != nullptr) {
        dspFftFree(p.fftSpec);
        p.fftSpec = nullptr;
    }
    if (p.fftWork != nullptr) {
        dspFree(p.fftWork);
        p.fftWork = nullptr;
    }
}

bool runResourcesHeld(const PlugIn& p) {
    // Two references stand for the whole set because acquiring is all or nothing. The work area is
    // not tested, since it may rightly be null.
    return p.fftSpec != nullptr && p.refBuf != nullptr;
}
