#pragma once

#include <fftw3.h>

#include <cstdint>
#include <vector>

// The same block of the adaptive filter written plainly on FFTW (FFTW_MEASURE plans): six
// transforms of 2N points and five element-wise operations per adapting block with the taps.
class FftwBlock {
  public:
    FftwBlock(int32_t n, double mu, bool tapsOutput);
    ~FftwBlock();
    FftwBlock(const FftwBlock&) = delete;
    FftwBlock& operator=(const FftwBlock&) = delete;

    void process(const double* x, const double* d);
    const std::vector<double>& error() const { return errorOut_; }
    const std::vector<double>& taps() const { return tapsOut_; }

  private:
    int32_t n_, length_;
    double mu_;
    bool tapsOutput_;
    fftw_complex *ref_, *desired_, *weights_, *scratch_, *error_, *step_, *power_;
    fftw_plan forwardOut_, forwardIn_, inverseOut_, inverseIn_;
    std::vector<double> errorOut_, tapsOut_;
};
