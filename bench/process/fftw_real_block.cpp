#include "bench/process/fftw_real_block.h"

#include <cstring>

FftwRealBlock::FftwRealBlock(int32_t n, double mu, bool tapsOutput)
    : n_(n),
      length_(2 * n),
      bins_(n + 1),
      mu_(mu),
      tapsOutput_(tapsOutput),
      errorOut_(static_cast<size_t>(n)),
      tapsOut_(static_cast<size_t>(n)) {
    ref_ = fftw_alloc_real(static_cast<size_t>(length_));
    time_ = fftw_alloc_real(static_cast<size_t>(length_));
    power_ = fftw_alloc_real(static_cast<size_t>(bins_));
    spectrum_ = fftw_alloc_complex(static_cast<size_t>(bins_));
    weights_ = fftw_alloc_complex(static_cast<size_t>(bins_));
    product_ = fftw_alloc_complex(static_cast<size_t>(bins_));
    // Planning with measurement overwrites the arrays: plan first, then clear. Every transform
    // runs through these two plans on arrays of the same alignment (fftw_alloc_*).
    forward_ = fftw_plan_dft_r2c_1d(length_, ref_, spectrum_, FFTW_MEASURE);
    inverse_ = fftw_plan_dft_c2r_1d(length_, product_, time_, FFTW_MEASURE);
    std::memset(ref_, 0, sizeof(double) * length_);
    std::memset(time_, 0, sizeof(double) * length_);
    std::memset(power_, 0, sizeof(double) * bins_);
    for (fftw_complex* array : {spectrum_, weights_, product_})
        std::memset(array, 0, sizeof(fftw_complex) * bins_);
}

FftwRealBlock::~FftwRealBlock() {
    fftw_destroy_plan(forward_);
    fftw_destroy_plan(inverse_);
    for (double* array : {ref_, time_, power_}) fftw_free(array);
    for (fftw_complex* array : {spectrum_, weights_, product_}) fftw_free(array);
}

void FftwRealBlock::process(const double* x, const double* d) {
    const int32_t n = n_, bins = bins_;
    // FFTW's inverse is unscaled; the 1/L goes into the passes that read its results.
    const double inverseScale = 1.0 / length_;

    std::memcpy(ref_, ref_ + n, sizeof(double) * n);
    std::memcpy(ref_ + n, x, sizeof(double) * n);

    fftw_execute_dft_r2c(forward_, ref_, spectrum_);  // X
    for (int32_t k = 0; k < bins; ++k) {              // X * W
        const double xr = spectrum_[k][0], xi = spectrum_[k][1];
        const double wr = weights_[k][0], wi = weights_[k][1];
        product_[k][0] = xr * wr - xi * wi;
        product_[k][1] = xi * wr + xr * wi;
        power_[k] = 0.92 * (xr * xr + xi * xi) + 0.08 * power_[k];
    }
    fftw_execute_dft_c2r(inverse_, product_, time_);  // y, times L (overwrites product_)

    for (int32_t j = 0; j < n; ++j) {
        const double e = d[j] - time_[n + j] * inverseScale;
        errorOut_[static_cast<size_t>(j)] = e;
        time_[n + j] = e;
        time_[j] = 0.0;
    }
    fftw_execute_dft_r2c(forward_, time_, product_);  // E

    for (int32_t k = 0; k < bins; ++k) {  // W += E conj(X) mu / (P + 1e-11)
        const double xr = spectrum_[k][0], xi = spectrum_[k][1];
        const double er = product_[k][0], ei = product_[k][1];
        const double step = mu_ / (power_[k] + 1e-11);
        weights_[k][0] += (er * xr + ei * xi) * step;
        weights_[k][1] += (ei * xr - er * xi) * step;
    }

    // Constraint: taps 0 .. N-1 only (c2r destroys its input: the weights are rebuilt).
    fftw_execute_dft_c2r(inverse_, weights_, time_);
    for (int32_t k = 0; k < n; ++k) time_[k] *= inverseScale;
    std::memset(time_ + n, 0, sizeof(double) * n);
    fftw_execute_dft_r2c(forward_, time_, weights_);

    if (tapsOutput_) {
        std::memcpy(product_, weights_, sizeof(fftw_complex) * bins);
        fftw_execute_dft_c2r(inverse_, product_, time_);
        for (int32_t k = 0; k < n; ++k) tapsOut_[static_cast<size_t>(k)] = time_[k] * inverseScale;
    }
}
