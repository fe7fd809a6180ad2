/*
 * Computes the adaptive filter in the plainest way, with a direct convolution for the output and
 * direct DFTs for the tap update. Each process() call shifts the history, takes the error with the
 * taps of the previous block, smooths the power per bin and only then adapts. History, taps, power
 * and countdown carry over between calls until resetBlock() clears them.
 */
#include "tests/support/reference_filter.h"

#include <cmath>
#include <numbers>

ReferenceFilter::ReferenceFilter(int32_t n, double mu, int32_t delay)
    : n_(n),
      mu_(mu),
      delay_(delay),
      countdown_(delay),
      history_(2 * static_cast<size_t>(n), 0.0),
      taps_(static_cast<size_t>(n), 0.0),
      power_(2 * static_cast<size_t>(n), 0.0) {}

// Neither sign scales the result, so a caller going back with +1 must divide by the length itself.
ReferenceFilter::Spectrum ReferenceFilter::dft(const Spectrum& values, int sign) {
    const size_t length = values.size();
    // e^(sign 2 pi i j / L) for j = 0 .. L - 1: the exponent k t is reduced modulo the length,
    // which keeps the twiddles accurate.
    std::vector<double> cosine(length), sine(length);
    for (size_t j = 0; j < length; ++j) {
        const double angle =
            sign * 2.0 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(length);
        cosine[j] = std::cos(angle);
        sine[j] = std::sin(angle);
    }
    Spectrum out(length);
    for (size_t k = 0; k < length; ++k) {
        double re = 0.0, im = 0.0;
        size_t j = 0;  // k t modulo the length
        for (size_t t = 0; t < length; ++t) {
            const double vr = values[t].real(), vi = values[t].imag();
            re += vr * cosine[j] - vi * sine[j];
            im += vr * sine[j] + vi * cosine[j];
            j += k;
            // One subtraction is enough, since j and k are both below the length: for length 8 and
            // k = 3, j runs 0, 3, 6, 1.
            if (j >= length) j -= length;
        }
        out[k] = {re, im};
    }
    return out;
}

ReferenceFilter::Block ReferenceFilter::process(const std::vector<double>& x,
                                                const std::vector<double>& d) {
    const size_t n = static_cast<size_t>(n_);
    const size_t length = 2 * n;
    for (size_t j = 0; j < n; ++j) {
        history_[j] = history_[n + j];
        history_[n + j] = x[j];
    }

    Block block;
    // y_(N+j) = sum over m of w_m x(N+j-m), over the concatenated history.
    for (size_t j = 0; j < n; ++j) {
        double y = 0.0;
        // The index stays between 1 and 2N - 1, so the oldest sample is never used here.
        for (size_t m = 0; m < n; ++m) y += taps_[m] * history_[n + j - m];
        block.error.push_back(d[j] - y);
    }

    Spectrum history(history_.begin(), history_.end());
    const Spectrum spectrum = dft(history, -1);
    for (size_t k = 0; k < length; ++k) {
        // Starting from zero, a steady squared magnitude of 100 gives 92, then 99.36. This also
        // runs while the countdown holds adaptation back.
        power_[k] = 0.92 * std::norm(spectrum[k]) + 0.08 * power_[k];
    }

    // A delay of 2 leaves the taps alone for two blocks and adapts in the third.
    if (countdown_ != 0) {
        --countdown_;
    } else {
        Spectrum errorVector(length, 0.0);
        // The zeros in front line the errors up with the new samples in the history's second half.
        for (size_t j = 0; j < n; ++j) errorVector[n + j] = block.error[j];
        const Spectrum errorSpectrum = dft(errorVector, -1);
        Spectrum gradient(length);
        for (size_t k = 0; k < length; ++k) {
            // The small constant keeps the division finite in bins without power.
            gradient[k] = mu_ * errorSpectrum[k] * std::conj(spectrum[k]) / (power_[k] + 1e-11);
        }
        // The constraint keeps the first N points of the increment's impulse response.
        const Spectrum increment = dft(gradient, +1);
        for (size_t m = 0; m < n; ++m) {
            taps_[m] += increment[m].real() / static_cast<double>(length);
        }
    }
    // These taps already include this block's update, while the error was made without it.
    block.taps = taps_;
    return block;
}

// Takes no input, so the samples of a reset block never enter the history, and the adaptation
// delay starts over.
ReferenceFilter::Block ReferenceFilter::resetBlock() {
    std::fill(history_.begin(), history_.end(), 0.0);
    std::fill(taps_.begin(), taps_.end(), 0.0);
    std::fill(power_.begin(), power_.end(), 0.0);
    countdown_ = delay_;
    const size_t n = static_cast<size_t>(n_);
    return Block{std::vector<double>(n, 0.0), std::vector<double>(n, 0.0)};
}
