// The filter's SSE2 loops: one complex value per 128-bit register.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "dsp/complex64.h"
#include "engine/filter_arithmetic.h"
#include "engine/filter_kernels.h"

namespace {

// In this order (not sorted): the helpers every vector set shares, this set's Ops, the loops
// over them.
// clang-format off
#include "dsp/isa_ops_m128.inc"
#include "dsp/isa_ops_sse2.inc"
#include "engine/filter_kernels_simd.inc"
// clang-format on

}  // namespace

constinit const FilterKernels filterKernelsSse2 = filterKernelsOf<Sse2Ops>("sse2");
