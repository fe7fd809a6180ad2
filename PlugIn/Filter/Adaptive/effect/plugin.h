#pragma once

#include <atomic>
#include <cstdint>

#include "../boundary/le_effect.h"
#include "../dsp/complex64.h"
#include "../dsp/fft.h"
#include "../panel/prop_dialog.h"

// The module's effect: the host's LEEffect part, then the settings panel, then the engine's and
// the settings' fields in their fixed order.
//
// mu, tapsOutput and resetState are stored by the panel or the parameter operations while blocks
// run on another thread, so they are atomics: single aligned loads and stores (relaxed order is
// enough; a change applies from the next block).
struct PlugIn : LEEffect {
    PropDialog panel;

    std::atomic<int32_t> resetState{0};
    int32_t fftLength = 0;
    Complex64* refBuf = nullptr;
    Complex64* desiredBuf = nullptr;
    Complex64* weights = nullptr;
    Complex64* scratchBuf = nullptr;
    Complex64* errorBuf = nullptr;
    Complex64* stepBuf = nullptr;
    Complex64* powerBuf = nullptr;
    std::atomic<double> mu{1e-9};
    std::atomic<uint8_t> tapsOutput{0};
    uint8_t powerNorm = 1;
    FftSpec* fftSpec = nullptr;
    uint8_t* fftWork = nullptr;
    int32_t adaptCountdown = 0;
    int32_t adaptDelay = 0;
    // Read by the reset request on the panel's or the automation's thread.
    std::atomic<uint8_t> running{0};

    PlugIn(HostCallback hostCallback, int32_t hostValueA, int32_t hostValueB);
    ~PlugIn();
    PlugIn(const PlugIn&) = delete;
    PlugIn& operator=(const PlugIn&) = delete;

    // The PlugIn seen through the host's pointer.
    static PlugIn* from(LEEffect* effect) { return static_cast<PlugIn*>(effect); }
};

static_assert(std::atomic<double>::is_always_lock_free);
static_assert(std::atomic<int32_t>::is_always_lock_free);
static_assert(std::atomic<uint8_t>::is_always_lock_free);

// The PlugIn table of operations: overrides and inherited defaults.
extern const LEEffectOps kPlugInOps;
