#pragma once

#include <atomic>
#include <cstdint>

#include "../boundary/le_effect.h"
#include "../engine/adaptive_filter.h"
#include "../panel/prop_dialog.h"
#include "block_staging.h"

// The module's effect: the host's LEEffect part, then the settings panel, the settings and the
// run.
//
// mu, tapsOutput and running are stored by the panel or the parameter operations while blocks
// run on another thread, so they are atomics: single aligned loads and stores (relaxed order is
// enough; a change applies from the next block).
struct PlugIn : LEEffect {
    PropDialog panel;

    std::atomic<double> mu{1e-9};
    std::atomic<uint8_t> tapsOutput{0};
    uint8_t powerNorm = 1;
    // Read by the reset request on the panel's or the automation's thread.
    std::atomic<uint8_t> running{0};

    // The run: the filter and the blocks between it and the host's samples.
    AdaptiveFilter filter;
    BlockStaging staging;

    PlugIn(HostCallback hostCallback, int32_t hostValueA, int32_t hostValueB);
    ~PlugIn();
    PlugIn(const PlugIn&) = delete;
    PlugIn& operator=(const PlugIn&) = delete;

    // The PlugIn seen through the host's pointer.
    static PlugIn* from(LEEffect* effect) { return static_cast<PlugIn*>(effect); }
};

static_assert(std::atomic<double>::is_always_lock_free);
static_assert(std::atomic<uint8_t>::is_always_lock_free);

// The PlugIn table of operations: overrides and inherited defaults.
extern const LEEffectOps kPlugInOps;
