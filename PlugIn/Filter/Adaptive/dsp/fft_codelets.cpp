// Which kernel sets have codelets.
#include "fft_codelets.h"

#include "fft_kernel_set.h"

const FftCodelets* fftActiveCodelets() {
    return &fftActiveKernels() == &fftKernelsAvx2 ? &fftCodeletsAvx2 : nullptr;
}
