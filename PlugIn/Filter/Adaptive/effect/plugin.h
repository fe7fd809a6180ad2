#pragma once

#include <atomic>
#include <cstdint>

#include "boundary/le_effect.h"
#include "effect/block_staging.h"
#include "engine/adaptive_filter.h"
#include "panel/prop_dialog.h"
#include "settings/filter_settings.h"

// What the module tells the host about its one kind of effect.
inline constexpr char EFFECT_NAME[] = "Quenbar";
inline constexpr int EFFECT_NAME_BYTES = 12;  // the bounded copy always writes this many
inline constexpr int32_t EFFECT_KIND = 95;

// Copies the effect name into a 12-byte buffer, padding with zeros.
void copyEffectName(char* name);

// The module's effect: the host's LEEffect part, then the settings panel (a view of the
// settings), the settings and the run.
struct PlugIn : LEEffect {
    PropDialog panel;

    FilterSettings settings;
    // Read by the reset request on the panel's or the automation's thread.
    std::atomic<uint8_t> running{0};

    // The run: the filter and the blocks between it and the host's samples.
    AdaptiveFilter filter;
    BlockStaging staging;

    PlugIn(HostCallback hostCallback, int32_t hostValueA, int32_t hostValueB);
    ~PlugIn();
    PlugIn(const PlugIn&) = delete;
    PlugIn& operator=(const PlugIn&) = delete;

    // Asks for a reset of the filter, carried out by the next processed block of the run;
    // ignored while no run is active. Safe while blocks are processed on another thread.
    void requestReset() {
        if (running == 1) filter.requestReset();
    }

    // The PlugIn seen through the host's pointer.
    static PlugIn* from(LEEffect* effect) { return static_cast<PlugIn*>(effect); }
};

static_assert(std::atomic<uint8_t>::is_always_lock_free);

// The PlugIn table of operations: overrides and inherited defaults.
extern const LEEffectOps kPlugInOps;
