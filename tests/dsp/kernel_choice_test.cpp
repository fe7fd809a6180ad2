// The kernel set chosen at start-up is the widest the processor and the operating system run,
// in the 64-bit build and in the 32-bit one under Wine alike: read here from the processor's
// identification independently of the library's own check.
#include <cpuid.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "dsp/fft_kernel_set.h"
#include "dsp/isa.h"

namespace {

// AVX2 and FMA in the processor, and the YMM state saved by the operating system.
bool processorRunsAvx2() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
    const bool fma = (ecx & (1u << 12)) != 0;
    const bool osxsave = (ecx & (1u << 27)) != 0;
    const bool avx = (ecx & (1u << 28)) != 0;
    if (!fma || !osxsave || !avx) return false;
    uint32_t xcrLow = 0, xcrHigh = 0;
    __asm__ volatile("xgetbv" : "=a"(xcrLow), "=d"(xcrHigh) : "c"(0));
    if ((xcrLow & 0x6u) != 0x6u) return false;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
    return (ebx & (1u << 5)) != 0;
}

TEST(KernelChoice, TheWidestSetTheMachineRunsIsActive) {
    const bool avx2 = processorRunsAvx2();
    EXPECT_EQ(widestIsa(), avx2 ? Isa::Avx2 : Isa::Sse2);
    EXPECT_EQ(activeIsa(), widestIsa());
    EXPECT_EQ(std::string(fftActiveKernels().name), avx2 ? "avx2" : "sse2");
    std::printf("kernel set: %s (%zu-bit build)\n", fftActiveKernels().name, sizeof(void*) * 8);
}

}  // namespace
