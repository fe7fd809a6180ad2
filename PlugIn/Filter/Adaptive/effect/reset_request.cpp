/*
 * Passes resets to the filter only between start and stop, which set and clear running.
 */
#include "reset_request.h"

#include "plugin.h"

void requestReset(PlugIn& p) {
    if (p.running == 1) p.filter.requestReset();
}
