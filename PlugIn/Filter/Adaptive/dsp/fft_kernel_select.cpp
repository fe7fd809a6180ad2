// The FFT's kernel set of the active instruction-set level (isa.h).
#include "dsp/fft_kernel_set.h"
#include "dsp/isa.h"

const FftKernelSet& fftActiveKernels() {
    switch (activeIsa()) {
        case Isa::Avx2:
            return fftKernelsAvx2;
        case Isa::Sse2:
            return fftKernelsSse2;
        case Isa::Scalar:
            break;
    }
    return fftKernelsScalar;
}
