#pragma once

// Switching the instruction-set level, which the module keeps to itself (IsaSelection): the
// suites cover each kernel set through it.
#include "dsp/isa.h"

struct IsaTestAccess {
    static bool select(Isa isa) { return IsaSelection::select(isa); }
};

// Switches every later transform and filter block to the given level; false (and no change)
// when the processor lacks it.
inline bool selectIsa(Isa isa) {
    return IsaTestAccess::select(isa);
}
