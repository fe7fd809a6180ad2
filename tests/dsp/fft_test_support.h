#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dsp/complex64.h"
#include "dsp/fft.h"
#include "tests/support/kernel_sets.h"

using ComplexVector = std::vector<Complex64>;

// Uniform values in [-1, 1) from a fixed seed, so a failure repeats.
ComplexVector randomSignal(int64_t n, uint32_t seed);

// Direct evaluation of the transform's definition in long double (unscaled).
ComplexVector directDft(const ComplexVector& x, bool inverse);

// sqrt(sum |a - b|^2 / sum |b|^2); 0 when both are zero.
double relativeRmsError(const ComplexVector& actual, const ComplexVector& reference);

// 8 * 2^-52 * sqrt(log2 N).
double accuracyBound(int32_t order);

double scaleFactor(int32_t flag, int32_t order, bool inverse);
ComplexVector scaled(const ComplexVector& x, double factor);

const char* flagName(int32_t flag);
inline constexpr int32_t kAllFlags[] = {FFT_SCALE_FWD, FFT_SCALE_INV, FFT_SCALE_SQRT,
                                        FFT_SCALE_NONE};

// An FftSpec that is freed at the end of the scope.
class SpecHolder {
  public:
    SpecHolder(int32_t order, int32_t flag);
    ~SpecHolder();
    SpecHolder(const SpecHolder&) = delete;
    SpecHolder& operator=(const SpecHolder&) = delete;
    const FftSpec* get() const { return spec_; }
    FftSpec* mutableSpec() { return spec_; }
    // Work memory of the size dspFftWorkSize reports.
    std::vector<uint8_t>& work() { return work_; }

  private:
    FftSpec* spec_ = nullptr;
    std::vector<uint8_t> work_;
};

enum class Placement { InPlace, OutOfPlace };

// Runs one transform through the public operations; the result is returned, src kept.
ComplexVector runTransform(const SpecHolder& spec, std::vector<uint8_t>& work,
                           const ComplexVector& x, bool inverse, Placement placement);
