#pragma once

#include <complex>
#include <cstdint>
#include <vector>

// The adaptive filter written down directly from its equations, independent of the module's
// arrays and transforms: time-domain taps, a plain DFT, the filter output as a linear
// convolution. Blocks of N samples, transforms of L = 2N points.
class ReferenceFilter {
  public:
    ReferenceFilter(int32_t n, double mu, int32_t delay);

    struct Block {
        std::vector<double> error;  // e = d - y, before this block's update
        std::vector<double> taps;   // w after this block's update
    };

    // One processed block of the reference x and the desired d (N values each).
    Block process(const std::vector<double>& x, const std::vector<double>& d);
    // The block that carries out a reset: its input is dropped, its outputs are zeros.
    Block resetBlock();

    const std::vector<double>& taps() const { return taps_; }

  private:
    using Spectrum = std::vector<std::complex<double>>;
    static Spectrum dft(const Spectrum& values, int sign);

    int32_t n_;
    double mu_;
    int32_t delay_;
    int32_t countdown_;
    std::vector<double> history_;  // previous block, then the current one (2N)
    std::vector<double> taps_;     // N taps
    std::vector<double> power_;    // per-bin power estimate (2N)
};
