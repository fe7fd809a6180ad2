#pragma once

// What only the tests and the benchmarks may do to a filter (AdaptiveFilter names this its
// friend).
#include "engine/adaptive_filter.h"

struct AdaptiveFilterTestAccess {
    // False turns the recovery rules off (input taken as it comes, no self-reset), so that a run
    // compares bit for bit with the bare arithmetic. Between blocks.
    static void setRecoveryRules(AdaptiveFilter& filter, bool on) { filter.recoveryRules_ = on; }
    // The robust control: one weight set (the foreground or the background) multiplied by
    // `factor`, as a runaway would leave it. Between blocks.
    static void scalePath(AdaptiveFilter& filter, bool foreground, double factor) {
        filter.scalePath(foreground, factor);
    }
    // How many partitions each adapting block constrains: 1, the filter's schedule, up to P, all
    // of them (the full constraint, for measuring what the schedule saves). Between blocks.
    static void setConstraintsPerBlock(AdaptiveFilter& filter, int32_t count) {
        filter.constraintsPerBlock_ = count;
    }
    // Whether the weights adapt in whole blocks of N (the robust control over P > 1 partitions).
    static bool adaptsInWholeBlocks(const AdaptiveFilter& filter) {
        return filter.wholeBlocks_ != nullptr;
    }
    // Whether the next block is a reset block (requestReset, not yet taken by a block).
    static bool resetPending(const AdaptiveFilter& filter) {
        return filter.resetPending_.load(std::memory_order_relaxed);
    }
};
