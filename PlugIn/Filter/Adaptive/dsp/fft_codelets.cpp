// Which instruction-set levels have codelets.
#include "dsp/fft_codelets.h"

#include "dsp/isa.h"

const FftCodelets* fftActiveCodelets() {
    return activeIsa() == Isa::Avx2 ? &fftCodeletsAvx2 : nullptr;
}
