// Argument checks of the per-bin loops; the loops are the active kernel set's.
#include "bin_ops.h"

#include "fft_kernel_set.h"

int32_t dspBinPowerUpdate(const Complex64* x, double* power, int32_t len) {
    if (x == nullptr || power == nullptr) return DSP_STATUS_NULL_POINTER;
    if (len <= 0) return DSP_STATUS_BAD_LENGTH;
    fftActiveKernels().binPower(x, power, len);
    return DSP_STATUS_OK;
}
