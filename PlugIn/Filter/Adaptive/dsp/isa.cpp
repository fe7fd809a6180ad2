// The run-time choice of the instruction-set level from the processor's features.
#include "dsp/isa.h"

#include <atomic>

namespace {

std::atomic<Isa>& activeLevel() {
    static std::atomic<Isa> active{widestIsa()};
    return active;
}

}  // namespace

bool isaSupported(Isa isa) {
    switch (isa) {
        case Isa::Avx2:
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        case Isa::Sse2:
            // The baseline of every build.
            return true;
        case Isa::Scalar:
            return true;
    }
    return false;
}

Isa widestIsa() {
    return isaSupported(Isa::Avx2) ? Isa::Avx2 : Isa::Sse2;
}

Isa activeIsa() {
    return activeLevel().load(std::memory_order_relaxed);
}

bool IsaSelection::select(Isa isa) {
    if (!isaSupported(isa)) return false;
    activeLevel().store(isa, std::memory_order_relaxed);
    return true;
}
