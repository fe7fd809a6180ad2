#pragma once

#include <cstdint>

#include "dsp/complex64.h"
#include "dsp/fft.h"

// The filter as the module computed it on complex transforms of L = 2N points (seven arrays of
// 2N complex values), kept as the oracle for block lengths where the reference model's plain
// DFTs are too slow: the same equations and recovery rules, on the DSP library's complex FFT.
// Blocks of N doubles; start, process and copyTaps as the engine's.
class ComplexOracleFilter {
  public:
    ComplexOracleFilter() = default;
    ~ComplexOracleFilter();
    ComplexOracleFilter(const ComplexOracleFilter&) = delete;
    ComplexOracleFilter& operator=(const ComplexOracleFilter&) = delete;

    bool start(int32_t blockLength, double stepSize, int32_t adaptationDelay);
    void requestReset() { resetPending_ = true; }
    void process(const double* reference, const double* desired, double* error, double* taps);
    void copyTaps(double* taps);
    uint64_t selfResets() const { return selfResets_; }

    static constexpr double kRunawayRatio = 1e4;

  private:
    void release();
    void takeInput(const double* reference, const double* desired);
    void resetState();
    void filterAndAdapt(double* error);
    void noteDesiredPeak();
    bool diverged(const double* error) const;
    bool weightsFinite() const;
    void selfReset(double* error);

    int32_t blockLength_ = 0;
    int32_t adaptDelay_ = 0;
    int32_t adaptCountdown_ = 0;
    double stepSize_ = 0.0;
    bool resetPending_ = false;
    double desiredPeak_ = 0.0;
    uint64_t selfResets_ = 0;

    // 2N points each.
    Complex64* reference_ = nullptr;  // previous block, then this block
    Complex64* desired_ = nullptr;    // first half used
    Complex64* weights_ = nullptr;    // the filter's spectrum
    Complex64* scratch_ = nullptr;
    Complex64* step_ = nullptr;
    Complex64* power_ = nullptr;  // real parts used
    FftSpec* fftSpec_ = nullptr;
    uint8_t* fftWork_ = nullptr;
};
