/*
 * Runs an adaptive filter in the frequency domain by overlap-save, with complex transforms of
 * twice the block length. A call to process slides the reference window, filters it with weights_,
 * takes the error in the time domain, and turns it into a weight update normalized by each bin's
 * smoothed power. ref_, weights_ and power_ carry over between calls, so blocks must arrive in
 * order. scratch_ and step_ hold several quantities in turn within a call, which fixes the order
 * of the passes.
 */
#include "bench/process/fftw_block.h"

#include <cstring>

namespace {

// fftw_malloc gives the arrays the alignment that lets a plan made on one of them be executed on
// another.
fftw_complex* zeroedArray(int32_t length) {
    auto* array = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * length));
    std::memset(array, 0, sizeof(fftw_complex) * length);
    return array;
}

}  // namespace

FftwBlock::FftwBlock(int32_t n, double mu, bool tapsOutput)
    : n_(n),
      length_(2 * n),
      mu_(mu),
      tapsOutput_(tapsOutput),
      errorOut_(static_cast<size_t>(n)),
      tapsOut_(static_cast<size_t>(n)) {
    for (fftw_complex** array :
         {&ref_, &desired_, &weights_, &scratch_, &error_, &step_, &power_}) {
        *array = zeroedArray(length_);
    }
    // Planning with measurement overwrites the arrays: plan on scratch space, then clear.
    forwardOut_ = fftw_plan_dft_1d(length_, ref_, scratch_, FFTW_FORWARD, FFTW_MEASURE);
    // Planned in place, so it may be executed only in place; process runs it on weights_ as well
    // as on scratch_.
    forwardIn_ = fftw_plan_dft_1d(length_, scratch_, scratch_, FFTW_FORWARD, FFTW_MEASURE);
    inverseOut_ = fftw_plan_dft_1d(length_, weights_, scratch_, FFTW_BACKWARD, FFTW_MEASURE);
    inverseIn_ = fftw_plan_dft_1d(length_, scratch_, scratch_, FFTW_BACKWARD, FFTW_MEASURE);
    for (fftw_complex* array : {ref_, desired_, weights_, scratch_, error_, step_, power_}) {
        std::memset(array, 0, sizeof(fftw_complex) * length_);
    }
}

FftwBlock::~FftwBlock() {
    for (fftw_plan plan : {forwardOut_, forwardIn_, inverseOut_, inverseIn_})
        fftw_destroy_plan(plan);
    for (fftw_complex* array : {ref_, desired_, weights_, scratch_, error_, step_, power_}) {
        fftw_free(array);
    }
}

void FftwBlock::process(const double* x, const double* d) {
    const int32_t n = n_, length = length_;
    // FFTW's inverse is unscaled; the 1/L goes into the passes that read its results.
    const double inverseScale = 1.0 / length;

    // Moves the previous block to the front half; the two halves don't overlap, so memcpy is
    // enough.
    std::memcpy(ref_, ref_ + n, sizeof(fftw_complex) * n);
    for (int32_t k = 0; k < n; ++k) {
        ref_[n + k][0] = x[k];
        ref_[n + k][1] = 0.0;
        desired_[k][0] = d[k];
        desired_[k][1] = 0.0;
    }

    fftw_execute_dft(forwardOut_, ref_, scratch_);  // X
    // The conjugate is kept in step_ because the next pass overwrites X in scratch_.
    for (int32_t k = 0; k < length; ++k) {          // conj(X)
        step_[k][0] = scratch_[k][0];
        step_[k][1] = -scratch_[k][1];
    }
    for (int32_t k = 0; k < length; ++k) {  // X * W
        const double re = scratch_[k][0] * weights_[k][0] - scratch_[k][1] * weights_[k][1];
        const double im = scratch_[k][1] * weights_[k][0] + scratch_[k][0] * weights_[k][1];
        scratch_[k][0] = re;
        scratch_[k][1] = im;
    }
    fftw_execute_dft(inverseIn_, scratch_, scratch_);  // y, times L

    // Only the last n outputs are free of circular wraparound, so the error is taken there and the
    // first half is zeroed before its transform. The inner loop visits j and n + j to cover all 2n
    // bins.
    for (int32_t j = 0; j < n; ++j) {
        const double e = desired_[j][0] - scratch_[n + j][0] * inverseScale;
        scratch_[n + j][0] = e;
        scratch_[n + j][1] = 0.0;
        scratch_[j][0] = scratch_[j][1] = 0.0;
        for (int32_t k : {j, n + j}) {
            const double magnitude = step_[k][0] * step_[k][0] + step_[k][1] * step_[k][1];
            // From zero, a steady magnitude of 1 gives 0.92 after one block and 0.9936 after two.
            power_[k][0] = 0.92 * magnitude + 0.08 * power_[k][0];
            power_[k][1] = 0.0;
        }
    }
    // Saved now, since the in-place transform below destroys the time-domain error.
    std::memcpy(error_, scratch_ + n, sizeof(fftw_complex) * n);
    fftw_execute_dft(forwardIn_, scratch_, scratch_);  // E

    for (int32_t k = 0; k < length; ++k) {  // E * conj(X)
        const double re = scratch_[k][0] * step_[k][0] - scratch_[k][1] * step_[k][1];
        const double im = scratch_[k][1] * step_[k][0] + scratch_[k][0] * step_[k][1];
        scratch_[k][0] = re;
        scratch_[k][1] = im;
    }
    // Replaces the conjugate, so it must follow the product above. The small constant keeps the
    // division finite for a bin without power.
    for (int32_t k = 0; k < length; ++k) {
        step_[k][0] = mu_ / (power_[k][0] + 1e-11);
        step_[k][1] = 0.0;
    }
    for (int32_t k = 0; k < length; ++k) {  // times the step, full complex product
        const double re = scratch_[k][0] * step_[k][0] - scratch_[k][1] * step_[k][1];
        const double im = scratch_[k][1] * step_[k][0] + scratch_[k][0] * step_[k][1];
        scratch_[k][0] = re;
        scratch_[k][1] = im;
    }
    for (int32_t k = 0; k < length; ++k) {  // W += update
        weights_[k][0] += scratch_[k][0];
        weights_[k][1] += scratch_[k][1];
    }

    // Back in the time domain, the upper n taps are cleared; otherwise the circular products would
    // leave wrapped terms in the filter.
    fftw_execute_dft(inverseIn_, weights_, weights_);
    for (int32_t k = 0; k < n; ++k) {
        weights_[k][0] *= inverseScale;
        weights_[k][1] *= inverseScale;
    }
    std::memset(weights_ + n, 0, sizeof(fftw_complex) * n);
    fftw_execute_dft(forwardIn_, weights_, weights_);

    if (tapsOutput_) {
        // Out of place, so weights_ stays intact for the next block.
        fftw_execute_dft(inverseOut_, weights_, scratch_);
        for (int32_t k = 0; k < n; ++k) tapsOut_[k] = scratch_[k][0] * inverseScale;
    }
    // This error was formed with the weights as they stood before this block's update.
    for (int32_t k = 0; k < n; ++k) errorOut_[k] = error_[k][0];
}
