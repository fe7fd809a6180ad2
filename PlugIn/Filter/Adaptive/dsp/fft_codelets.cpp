// Which instruction-set levels have codelets.
#include "fft_codelets.h"

#include "isa.h"

const FftCodelets* fftActiveCodelets() {
    return activeIsa() == Isa::Avx2 ? &fftCodeletsAvx2 : nullptr;
}
