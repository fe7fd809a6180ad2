/*
 * Runs the active kernel set's in-place radix-4 stages, first one included and unscaled, on data
 * already in bit-reversed order.
 */
#include "fft_internal.h"
#include "fft_kernel_set.h"

void fftRadix4Kernel(Complex64* data, int32_t length, const double* records, FftDirection dir) {
    const FftKernelSet& kernels = fftActiveKernels();
    if (dir == FftDirection::Forward) {
        kernels.radix4Fwd(data, length, records, 1.0, false);
    } else {
        kernels.radix4Inv(data, length, records, 1.0, false);
    }
}
