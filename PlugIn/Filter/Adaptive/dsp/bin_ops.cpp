// Argument checks of the per-bin loops; the loops are the active kernel set's.
#include "bin_ops.h"

#include "fft_kernel_set.h"

int32_t dspBinMul(const Complex64* src, Complex64* srcdst, int32_t len) {
    if (src == nullptr || srcdst == nullptr) return DSP_STATUS_NULL_POINTER;
    if (len <= 0) return DSP_STATUS_BAD_LENGTH;
    fftActiveKernels().binMul(src, srcdst, len);
    return DSP_STATUS_OK;
}

int32_t dspBinPowerUpdate(const Complex64* x, double* power, int32_t len) {
    if (x == nullptr || power == nullptr) return DSP_STATUS_NULL_POINTER;
    if (len <= 0) return DSP_STATUS_BAD_LENGTH;
    fftActiveKernels().binPower(x, power, len);
    return DSP_STATUS_OK;
}

int32_t dspBinAdapt(const Complex64* x, const Complex64* e, double* power, Complex64* w,
                    int32_t len, double mu) {
    if (x == nullptr || e == nullptr || power == nullptr || w == nullptr) {
        return DSP_STATUS_NULL_POINTER;
    }
    if (len <= 0) return DSP_STATUS_BAD_LENGTH;
    fftActiveKernels().binAdapt(x, e, power, w, len, mu);
    return DSP_STATUS_OK;
}
