// The four transform operations: argument checks, work memory, and the order's method.
#include <cstddef>
#include <cstdint>

#include "dsp/dsp_memory.h"
#include "dsp/fft.h"
#include "dsp/fft_codelets.h"
#include "dsp/fft_internal.h"
#include "dsp/fft_kernel_set.h"

namespace {

int32_t transform(const Complex64* src, Complex64* dst, const FftSpec* spec, uint8_t* work,
                  FftDirection dir) {
    if (spec == nullptr) return DSP_STATUS_NULL_POINTER;
    if (spec->id != FFT_SPEC_ID) return DSP_STATUS_BAD_SPEC;
    if (src == nullptr || dst == nullptr) return DSP_STATUS_NULL_POINTER;

    const bool forward = dir == FftDirection::Forward;
    const bool scaled = (forward ? spec->scaleFwd : spec->scaleInv) == 1;
    const int32_t order = spec->order;
    if (order <= 5) {
        const FftSmallKernel* table =
            forward ? (scaled ? fftSmallKernelsFwdScaled : fftSmallKernelsFwd)
                    : (scaled ? fftSmallKernelsInvScaled : fftSmallKernelsInv);
        table[order](src, dst, spec->scale);
        return DSP_STATUS_OK;
    }

    void* area = nullptr;
    bool ownsArea = false;
    if (spec->workBytes > 0) {
        if (work != nullptr) {
            // The caller's memory has no alignment; its first 64-byte boundary is used.
            const auto address = reinterpret_cast<uintptr_t>(work);
            area = work + (((address + 63u) & ~uintptr_t{63}) - address);
        } else {
            area = dspMalloc(spec->workBytes);
            if (area == nullptr) return DSP_STATUS_NO_MEMORY;
            ownsArea = true;
        }
    }

    const FftCodelets* codelets = fftActiveCodelets();
    if (codelets != nullptr && order <= FFT_MAX_WHOLE_ORDER) {
        // The whole transform in one piece, in the cache. In place above order 10 the array is
        // permuted first and the leaf pass reads it in bit-reversed order; the arithmetic is
        // the same as out of place. The work memory is not used.
        const double factor = scaled ? spec->scale : 1.0;
        const double* records = fftWholeRecords(spec, order);
        if (src == dst && order > FFT_MAX_KERNEL_ORDER) {
            fftBitRevPermute(src, dst, order, spec->bitRevPairs);
            (forward ? codelets->leafInPlaceFwd : codelets->leafInPlaceInv)(dst, order, records,
                                                                            factor);
        } else {
            (forward ? codelets->kernelFwd : codelets->kernelInv)(src, dst, order, records, factor);
        }
    } else if (order > FFT_MAX_KERNEL_ORDER) {
        fftLargeTransform(spec, src, dst, order, static_cast<Complex64*>(area), dir);
    } else {
        // The scaling rides on the first stage; out of place, the first stage also does the
        // bit-reversal copy.
        const int32_t n = int32_t{1} << order;
        const double factor = scaled ? spec->scale : 1.0;
        const FftKernelSet& kernels = fftActiveKernels();
        const auto radix4 = forward ? kernels.radix4Fwd : kernels.radix4Inv;
        if (src == dst) {
            fftBitRevPermute(src, dst, order, spec->bitRevPairs);
            radix4(dst, n, spec->kernelTwiddles, factor, false);
        } else {
            (forward ? kernels.firstStageCopyFwd : kernels.firstStageCopyInv)(
                src, dst, order, order % 2 == 1 ? 3 : 2,
                spec->kernelTwiddles + 6 * static_cast<ptrdiff_t>(n / 8), factor);
            radix4(dst, n, spec->kernelTwiddles, 1.0, true);
        }
    }

    if (ownsArea) dspFree(area);
    return DSP_STATUS_OK;
}

}  // namespace

int32_t dspFftFwd(const Complex64* src, Complex64* dst, const FftSpec* spec, uint8_t* work) {
    return transform(src, dst, spec, work, FftDirection::Forward);
}

int32_t dspFftInv(const Complex64* src, Complex64* dst, const FftSpec* spec, uint8_t* work) {
    return transform(src, dst, spec, work, FftDirection::Inverse);
}

int32_t dspFftFwdInPlace(Complex64* srcdst, const FftSpec* spec, uint8_t* work) {
    return transform(srcdst, srcdst, spec, work, FftDirection::Forward);
}

int32_t dspFftInvInPlace(Complex64* srcdst, const FftSpec* spec, uint8_t* work) {
    return transform(srcdst, srcdst, spec, work, FftDirection::Inverse);
}
