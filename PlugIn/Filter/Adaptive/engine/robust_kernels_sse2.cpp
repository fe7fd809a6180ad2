// The robust control's SSE2 loops: one complex value per 128-bit register.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "dsp/complex64.h"
#include "engine/filter_arithmetic.h"
#include "engine/robust_kernels.h"

namespace {

// clang-format off
#include "dsp/isa_ops_m128.inc"
#include "dsp/isa_ops_sse2.inc"
#include "engine/robust_kernels_simd.inc"
// clang-format on

}  // namespace

constinit const RobustKernels robustKernelsSse2 = robustKernelsOf<Sse2Ops>("sse2");
