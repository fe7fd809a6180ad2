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

// The name each level's kernel tables carry.
inline const char* isaName(Isa isa) {
    switch (isa) {
        case Isa::Avx2:
            return "avx2";
        case Isa::Sse2:
            return "sse2";
        case Isa::Scalar:
            return "scalar";
    }
    return "?";
}
