/*
 * Provides the arithmetic behind echo scenes: shaping a response, convolving a signal with it,
 * mixing the microphone signal, and measuring level and filter error. Signals are plain vectors of
 * doubles with full scale at 1, and results come back as new vectors except where a response is
 * scaled in place. Rounding to 16 bits uses one rule for both the double and the integer form.
 */
#include "host/lib/echo_scene_builder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qbhost {

// With {3, 4} and gain 1 the energy is 25, the scale 0.2 and the result {0.6, 0.8}.
void scaleToGain(std::vector<double>& response, double gain) {
    double energy = 0.0;
    for (double h : response) energy += h * h;
    if (energy <= 0.0) return;
    const double scale = gain / std::sqrt(energy);
    for (double& h : response) h *= scale;
}

std::vector<double> convolve(const std::vector<double>& signal,
                             const std::vector<double>& response) {
    std::vector<double> out(signal.size(), 0.0);
    for (size_t n = 0; n < signal.size(); ++n) {
        // Limits the sum to samples already played, which also keeps the unsigned n - m from
        // wrapping. Signal {1, 2} through {1, 0.5} gives {1, 2.5}.
        const size_t taps = std::min(response.size(), n + 1);
        double sum = 0.0;
        for (size_t m = 0; m < taps; ++m) sum += response[m] * signal[n - m];
        out[n] = sum;
    }
    return out;
}

// The echo sets the length, so longer parts are cut. Rounding comes once, after the sum, so the
// parts' own rounding errors don't add up.
std::vector<double> microphone(const std::vector<double>& echo, const std::vector<double>& nearEnd,
                               const std::vector<double>& noise, bool sixteenBitGrid) {
    std::vector<double> mic(echo);
    for (size_t i = 0; i < std::min(mic.size(), nearEnd.size()); ++i) mic[i] += nearEnd[i];
    for (size_t i = 0; i < std::min(mic.size(), noise.size()); ++i) mic[i] += noise[i];
    return sixteenBitGrid ? onSixteenBitGrid(mic) : mic;
}

// Taps {0.9} against response {1} give 0.01 / 1, or -20 dB.
double misalignmentDb(const std::vector<double>& taps, const std::vector<double>& response) {
    double difference = 0.0;
    double reference = 0.0;
    const size_t length = std::max(taps.size(), response.size());
    for (size_t i = 0; i < length; ++i) {
        const double w = i < taps.size() ? taps[i] : 0.0;
        const double h = i < response.size() ? response[i] : 0.0;
        difference += (w - h) * (w - h);
        reference += h * h;
    }
    if (!(reference > 0.0)) return 0.0;
    if (!(difference > 0.0)) return -std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(difference / reference);
}

double rms(const std::vector<double>& signal, size_t begin, size_t end) {
    // Clipping first makes the mean cover only samples that exist.
    end = std::min(end, signal.size());
    if (begin >= end) return 0.0;
    double energy = 0.0;
    for (size_t i = begin; i < end; ++i) energy += signal[i] * signal[i];
    return std::sqrt(energy / static_cast<double>(end - begin));
}

// Full scale is lopsided: -1.0 is kept, while 1.0 becomes 32767 / 32768.
double onSixteenBitGrid(double value) {
    return std::clamp(std::nearbyint(value * 32768.0), -32768.0, 32767.0) / 32768.0;
}

std::vector<double> onSixteenBitGrid(const std::vector<double>& signal) {
    std::vector<double> out(signal.size());
    for (size_t i = 0; i < signal.size(); ++i) out[i] = onSixteenBitGrid(signal[i]);
    return out;
}

std::vector<int16_t> toSixteenBit(const std::vector<double>& signal) {
    std::vector<int16_t> out(signal.size());
    for (size_t i = 0; i < signal.size(); ++i) {
        // Clamping precedes the cast because converting an out-of-range double to int16_t is
        // undefined. Values already on the grid convert exactly.
        out[i] = static_cast<int16_t>(
            std::clamp(std::nearbyint(signal[i] * 32768.0), -32768.0, 32767.0));
    }
    return out;
}

}  // namespace qbhost
