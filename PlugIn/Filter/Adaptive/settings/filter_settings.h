#pragma once

#include <atomic>
#include <cstdint>

#include "engine/filter_limits.h"

// The settings of the filter as the effect keeps them, in one place. The host's parameter and
// state operations and the panel's handlers write them; the parameter and state operations,
// the start of a run and the blocks read them. Any thread may read or write any of them: each
// is one atomic value, and a change applies from the next block (relaxed order is enough).
struct FilterSettings {
    // The committed step size: what the host reads and saves, and what a run's blocks use.
    std::atomic<double> stepSize{filter_limits::kModuleInitialStepSize};
    std::atomic<uint8_t> tapsOutput{0};  // 1 on, 0 off
    // Saved and shown, never changed by the user; the filter always normalises.
    std::atomic<uint8_t> powerNormalisation{1};

    // What the panel's fields hold, which the next run takes even before it is committed: the
    // step-size field's number (at full precision where the field shows the text the effect
    // wrote for a value) and the delay field's number. Without a panel window they keep what
    // was last shown or set.
    std::atomic<double> fieldStepSize{filter_limits::kModuleInitialStepSize};
    std::atomic<int32_t> fieldDelay{1};
};

static_assert(std::atomic<double>::is_always_lock_free);
static_assert(std::atomic<int32_t>::is_always_lock_free);
static_assert(std::atomic<uint8_t>::is_always_lock_free);
