#pragma once

// What only the tests may do to a filter (AdaptiveFilter names this its friend).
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
};
