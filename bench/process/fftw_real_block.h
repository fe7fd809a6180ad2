#pragma once

#include <fftw3.h>

#include <cstdint>
#include <vector>

// The same block of the adaptive filter on FFTW's real-input transforms (FFTW_MEASURE r2c and
// c2r plans of 2N points, N + 1 bins): the six transforms of an adapting block with the taps and
// the same per-bin work, written plainly.
class FftwRealBlock {
  public:
    FftwRealBlock(int32_t n, double mu, bool tapsOutput);
    ~FftwRealBlock();
    FftwRealBlock(const FftwRealBlock&) = delete;
    FftwRealBlock& operator=(const FftwRealBlock&) = delete;

    void process(const double* x, const double* d);
    const std::vector<double>& error() const { return errorOut_; }
    const std::vector<double>& taps() const { return tapsOut_; }

  private:
    int32_t n_, length_, bins_;
    double mu_;
    bool tapsOutput_;
    double *ref_, *time_, *power_;                  // 2N, 2N and N + 1 values
    fftw_complex *spectrum_, *weights_, *product_;  // N + 1 bins each
    fftw_plan forward_, inverse_;
    std::vector<double> errorOut_, tapsOut_;
};
