#pragma once

// The instruction-set level of every vectorised loop of the module: the FFT's kernels and
// codelets and the adaptive filter's loops all follow this one choice. At start-up it is the
// widest level the processor supports; tests switch it to cover each path (IsaSelection).
enum class Isa { Scalar, Sse2, Avx2 };

bool isaSupported(Isa isa);
// AVX2 with FMA when the processor has both, else SSE2 (the baseline of every build).
Isa widestIsa();
Isa activeIsa();

// Switching every later transform and filter block to another level is for the tests alone,
// through IsaTestAccess, which only they define: the module keeps the level chosen at start-up.
class IsaSelection {
    friend struct IsaTestAccess;
    // False (and no change) when the processor lacks the level.
    static bool select(Isa isa);
};
