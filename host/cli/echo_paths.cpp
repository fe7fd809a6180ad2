/*
 * Makes echo paths for telephone lines and rooms and convolves signals with them. Both path
 * builders draw a raw response from the caller's generator, shape it with Biquad sections and
 * scale it last, because filtering and cutting change its energy. fastConvolve works in the
 * frequency domain and falls back to the direct convolution when the transform cannot be set up.
 */
#include "host/cli/echo_paths.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/real_fft.h"

namespace {

constexpr double kButterworthQ = std::numbers::sqrt2 / 2.0;

}  // namespace

// The cookbook sections with Q = 1/sqrt(2).
Biquad Biquad::lowPass(double cutoff, double sampleRate) {
    const double w = 2.0 * std::numbers::pi * cutoff / sampleRate;
    const double alpha = std::sin(w) / (2.0 * kButterworthQ);
    const double a0 = 1.0 + alpha;
    const double c = std::cos(w);
    // Dividing by a0 makes the leading denominator coefficient 1, which run() assumes. The values
    // follow the field order b0, b1, b2, a1, a2. The gain at 0 Hz is 1.
    return {(1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0,
            (1.0 - alpha) / a0};
}

Biquad Biquad::highPass(double cutoff, double sampleRate) {
    const double w = 2.0 * std::numbers::pi * cutoff / sampleRate;
    const double alpha = std::sin(w) / (2.0 * kButterworthQ);
    const double a0 = 1.0 + alpha;
    const double c = std::cos(w);
    // The three numerator terms add up to 0, so a constant input is blocked entirely once the
    // start has died away.
    return {(1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0,
            (1.0 - alpha) / a0};
}

void Biquad::run(std::vector<double>& signal) const {
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    for (double& x : signal) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        // The input must be saved before x is overwritten with the output, since x refers to the
        // sample in the signal.
        x1 = x;
        y2 = y1;
        y1 = y;
        x = y;
    }
}

void telephoneBand(std::vector<double>& signal, double sampleRate) {
    // Each section is 3 dB down at its cutoff, so two passes leave the band edges about 6 dB down
    // and double the steepness.
    for (int pass = 0; pass < 2; ++pass) {
        Biquad::highPass(300.0, sampleRate).run(signal);
        Biquad::lowPass(3400.0, sampleRate).run(signal);
    }
}

std::vector<double> hybridEchoPath(qbhost::SeededRandom& random, size_t bulkDelay,
                                   double sampleRate, double gain) {
    // About 12 ms of dispersion after the bulk delay, as the line's filters leave it.
    const auto dispersion = static_cast<size_t>(0.012 * sampleRate);
    // The reflections fall in the first half of this stretch; the second half leaves room for the
    // ringing of the band filters.
    std::vector<double> response(bulkDelay + 2 * dispersion, 0.0);
    double sign = 1.0;
    for (int reflection = 0; reflection < 4; ++reflection) {
        const auto at = static_cast<size_t>(random.openUnit() * static_cast<double>(dispersion));
        // Adds instead of assigning, as two reflections may land on the same tap. The divisor
        // shrinks later ones: the first has a size of 0.4 to 1, the fourth 0.1 to 0.25.
        response[bulkDelay + at] +=
            sign * (0.4 + 0.6 * random.openUnit()) / static_cast<double>(1 + reflection);
        sign = -sign;
    }
    telephoneBand(response, sampleRate);
    qbhost::scaleToGain(response, gain);
    return response;
}

std::vector<double> roomEchoPath(qbhost::SeededRandom& random, size_t bulkDelay,
                                 size_t decaySamples, double cutoff, double sampleRate,
                                 size_t maxLength, double gain) {
    std::vector<double> response = qbhost::roomResponse(
        {.bulkDelay = bulkDelay, .decaySamples = decaySamples, .gain = 1.0}, random);
    // Extended before filtering so that the filter's tail has room, and cut only afterwards; the
    // result has exactly maxLength taps. The gain of 1 above is provisional, as the last step
    // rescales what is left.
    response.resize(std::max(response.size(), maxLength), 0.0);
    Biquad::lowPass(cutoff, sampleRate).run(response);
    response.resize(std::min(response.size(), maxLength));
    qbhost::scaleToGain(response, gain);
    return response;
}

std::vector<double> fastConvolve(const std::vector<double>& signal,
                                 const std::vector<double>& response) {
    std::vector<double> out(signal.size(), 0.0);
    if (signal.empty() || response.empty()) return out;
    // Transforms of 2M points, M a power of two at least as long as the response: each piece of
    // M samples convolved with the response fits.
    int32_t order = 1;
    while ((size_t{1} << order) < 2 * response.size()) ++order;
    const size_t length = size_t{1} << order;
    const size_t piece = length / 2;
    FftRealSpec* spec = nullptr;
    if (dspFftRealCreate(&spec, order, FFT_SCALE_INV, 0) != DSP_STATUS_OK) {
        return qbhost::convolve(signal, response);
    }
    std::vector<double> padded(length, 0.0);
    std::copy(response.begin(), response.end(), padded.begin());
    // A real transform of 2M points has M + 1 distinct bins, from 0 Hz to half the sample rate.
    std::vector<Complex64> pathSpectrum(piece + 1), spectrum(piece + 1);
    std::vector<double> block(length);
    dspFftRealFwd(padded.data(), pathSpectrum.data(), spec, nullptr);
    for (size_t begin = 0; begin < signal.size(); begin += piece) {
        // The block still holds the previous inverse transform; its upper half must be zero again
        // before the next piece goes in.
        std::fill(block.begin(), block.end(), 0.0);
        const size_t count = std::min(piece, signal.size() - begin);
        std::copy_n(signal.begin() + static_cast<std::ptrdiff_t>(begin), count, block.begin());
        dspFftRealFwd(block.data(), spectrum.data(), spec, nullptr);
        for (size_t k = 0; k <= piece; ++k) {
            const Complex64 a = spectrum[k], b = pathSpectrum[k];
            spectrum[k] = {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
        }
        dspFftRealInv(spectrum.data(), block.data(), spec, nullptr);
        const size_t end = std::min(signal.size(), begin + length);
        // Adds, because the tail of one piece overlaps the start of the next. Whatever would run
        // past the signal's end is dropped.
        for (size_t i = begin; i < end; ++i) out[i] += block[i - begin];
    }
    dspFftRealFree(spec);
    return out;
}
