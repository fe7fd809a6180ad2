// Run-time choice of the kernel set from the processor's features.
#include <atomic>

#include "fft_kernel_set.h"

namespace {

const FftKernelSet* setFor(FftIsa isa) {
    switch (isa) {
        case FftIsa::Avx2:
            return &fftKernelsAvx2;
        case FftIsa::Sse2:
            return &fftKernelsSse2;
        default:
            return &fftKernelsScalar;
    }
}

std::atomic<const FftKernelSet*>& activeSet() {
    static std::atomic<const FftKernelSet*> active{setFor(fftBestIsa())};
    return active;
}

}  // namespace

bool fftIsaSupported(FftIsa isa) {
    switch (isa) {
        case FftIsa::Avx2:
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        case FftIsa::Sse2:
            // The baseline of every build.
            return true;
        case FftIsa::Scalar:
            return true;
    }
    return false;
}

FftIsa fftBestIsa() {
    return fftIsaSupported(FftIsa::Avx2) ? FftIsa::Avx2 : FftIsa::Sse2;
}

const FftKernelSet& fftActiveKernels() {
    return *activeSet().load(std::memory_order_relaxed);
}

bool fftSelectIsa(FftIsa isa) {
    if (!fftIsaSupported(isa)) return false;
    activeSet().store(setFor(isa), std::memory_order_relaxed);
    return true;
}
