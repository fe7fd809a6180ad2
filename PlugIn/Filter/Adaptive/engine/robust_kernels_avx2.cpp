// The robust control's AVX2 + FMA loops: two complex values per 256-bit register (no fused
// products).
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "dsp/complex64.h"
#include "engine/filter_arithmetic.h"
#include "engine/robust_kernels.h"

namespace {

// clang-format off
#include "dsp/isa_ops_m128.inc"
#include "dsp/isa_ops_avx2.inc"
#include "engine/robust_kernels_simd.inc"
// clang-format on

}  // namespace

constinit const RobustKernels robustKernelsAvx2 = robustKernelsOf<Avx2Ops>("avx2");
