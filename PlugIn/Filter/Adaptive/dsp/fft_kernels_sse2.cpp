// The SSE2 kernel set: one complex value per 128-bit register. The baseline of every build.
#include <emmintrin.h>

#include <cstddef>

#include "dsp/fft_kernel_set.h"
#include "dsp/fft_twiddles.h"

namespace {

// In this order (not sorted): the helpers every vector set shares, this set's Ops, the loops
// over them.
// clang-format off
#include "dsp/isa_ops_m128.inc"
#include "dsp/isa_ops_sse2.inc"
#include "dsp/fft_kernels_simd.inc"
// clang-format on

}  // namespace

const FftKernelSet fftKernelsSse2 = {
    "sse2",
    radix4<Sse2Ops, false>,
    radix4<Sse2Ops, true>,
    firstStageCopy<false>,
    firstStageCopy<true>,
    scale<Sse2Ops>,
    combine<Sse2Ops, false>,
    combine<Sse2Ops, true>,
    columnPass<Sse2Ops, false>,
    columnPass<Sse2Ops, true>,
    fftBitRevSwapPairs,
    fftBitRevCopyPairs,
    realPass<Sse2Ops, false>,
    realPass<Sse2Ops, true>,
};
