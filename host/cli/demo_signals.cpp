#include "host/cli/demo_signals.h"

#include <algorithm>
#include <cmath>
#include <numbers>

std::vector<double> whiteNoise(qbhost::SeededRandom& random, size_t samples, double level) {
    std::vector<double> noise(samples);
    for (double& x : noise) x = level * random.gaussian();
    return noise;
}

std::vector<double> roomImpulseResponse(qbhost::SeededRandom& random, size_t bulkDelay,
                                        size_t decaySamples, double gain) {
    std::vector<double> response(bulkDelay + decaySamples, 0.0);
    const double tau = static_cast<double>(decaySamples) / std::log(1000.0);
    response[bulkDelay] = 1.0;
    for (size_t n = 1; n < decaySamples; ++n) {
        response[bulkDelay + n] = 0.5 * std::exp(-static_cast<double>(n) / tau) * random.gaussian();
    }
    double energy = 0.0;
    for (double h : response) energy += h * h;
    const double scale = gain / std::sqrt(energy);
    for (double& h : response) h *= scale;
    return response;
}

std::vector<double> convolve(const std::vector<double>& signal,
                             const std::vector<double>& response) {
    std::vector<double> out(signal.size(), 0.0);
    for (size_t n = 0; n < signal.size(); ++n) {
        const size_t taps = std::min(response.size(), n + 1);
        double sum = 0.0;
        for (size_t m = 0; m < taps; ++m) sum += response[m] * signal[n - m];
        out[n] = sum;
    }
    return out;
}

namespace {

// A two-pole resonance at the given frequency and bandwidth, run over the signal in place.
void resonate(std::vector<double>& x, size_t begin, size_t end, double frequency, double bandwidth,
              double sampleRate) {
    const double r = std::exp(-std::numbers::pi * bandwidth / sampleRate);
    const double a1 = 2.0 * r * std::cos(2.0 * std::numbers::pi * frequency / sampleRate);
    const double a2 = -r * r;
    double y1 = 0.0, y2 = 0.0;
    for (size_t n = begin; n < end; ++n) {
        const double y = (1.0 - r) * x[n] + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        x[n] = y;
    }
}

}  // namespace

std::vector<double> syntheticSpeech(qbhost::SeededRandom& random, double sampleRate,
                                    double seconds) {
    const auto total = static_cast<size_t>(seconds * sampleRate);
    std::vector<double> speech(total, 0.0);
    size_t position = static_cast<size_t>(0.2 * sampleRate);
    while (position < total) {
        const auto length = static_cast<size_t>((0.15 + 0.25 * random.openUnit()) * sampleRate);
        const size_t end = std::min(total, position + length);
        const double pitch = 100.0 + 80.0 * random.openUnit();
        double phase = 0.0;
        for (size_t n = position; n < end; ++n) {
            const double t = static_cast<double>(n - position) / static_cast<double>(length);
            phase += pitch * (1.0 + 0.2 * (0.5 - t)) / sampleRate;
            const double pulse = phase >= 1.0 ? 1.0 : 0.0;
            if (phase >= 1.0) phase -= 1.0;
            const double envelope = std::sin(std::numbers::pi * t);
            speech[n] = envelope * (pulse + 0.05 * random.gaussian());
        }
        resonate(speech, position, end, 400.0 + 500.0 * random.openUnit(), 120.0, sampleRate);
        resonate(speech, position, end, 1200.0 + 1200.0 * random.openUnit(), 200.0, sampleRate);
        const auto pause = static_cast<size_t>((0.05 + 0.3 * random.openUnit()) * sampleRate);
        position = end + pause;
    }
    const double level = rms(speech, 0, speech.size());
    if (level > 0.0) {
        for (double& x : speech) x *= 0.1 / level;
    }
    return speech;
}

std::vector<double> onSixteenBitGrid(const std::vector<double>& signal) {
    std::vector<double> out(signal.size());
    for (size_t i = 0; i < signal.size(); ++i) {
        const double q = std::clamp(std::nearbyint(signal[i] * 32768.0), -32768.0, 32767.0);
        out[i] = q / 32768.0;
    }
    return out;
}

std::vector<int16_t> toSixteenBit(const std::vector<double>& signal) {
    std::vector<int16_t> out(signal.size());
    for (size_t i = 0; i < signal.size(); ++i) {
        out[i] = static_cast<int16_t>(
            std::clamp(std::nearbyint(signal[i] * 32768.0), -32768.0, 32767.0));
    }
    return out;
}

double rms(const std::vector<double>& signal, size_t begin, size_t end) {
    end = std::min(end, signal.size());
    if (begin >= end) return 0.0;
    double energy = 0.0;
    for (size_t i = begin; i < end; ++i) energy += signal[i] * signal[i];
    return std::sqrt(energy / static_cast<double>(end - begin));
}
