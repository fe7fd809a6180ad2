// The filter's AVX2 + FMA loops: two complex values per 256-bit register. Compiled with -mavx2
// -mfma and used only when the processor has both.
#include <immintrin.h>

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
#include "dsp/isa_ops_avx2.inc"
#include "engine/filter_kernels_simd.inc"
// clang-format on

}  // namespace

constinit const FilterKernels filterKernelsAvx2 = filterKernelsOf<Avx2Ops>("avx2");
