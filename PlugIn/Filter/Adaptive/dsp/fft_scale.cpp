/*
 * Multiplies an array in place, settling factors 1 and 0 without the kernel; count is in doubles,
 * so a complex array passes twice its number of points.
 */
#include "dsp/dsp_status.h"
#include "dsp/fft_internal.h"
#include "dsp/fft_kernel_set.h"

int32_t fftScale(double factor, double* data, int32_t count) {
    if (data == nullptr) return DSP_STATUS_NULL_POINTER;
    if (count <= 0) return DSP_STATUS_BAD_LENGTH;
    if (factor == 1.0) return DSP_STATUS_OK;
    if (factor == 0.0) {
        // Either sign of zero gives +0.0, whatever the data held.
        for (int32_t i = 0; i < count; ++i) data[i] = 0.0;
        return DSP_STATUS_OK;
    }
    fftActiveKernels().scale(factor, data, count);
    return DSP_STATUS_OK;
}
