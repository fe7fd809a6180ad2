/*
 * Leaves a reset for the next processed block, only while running.
 */
#include "reset_request.h"

#include "../effect/plugin.h"
#include "reset_state.h"

void requestReset(PlugIn& p) {
    if (p.running == 1) p.resetState.store(RESET_PENDING, std::memory_order_relaxed);
}
