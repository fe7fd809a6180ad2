#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/lib/seeded_random.h"

namespace qbhost {

// What echo scenes are built from, the one way the demo, the speech scenes, the benchmarks and
// the tests make them: white noise, a room's echo path, the echo of the far end through it, and
// the microphone as the echo, the near-end talker and the noise added sample by sample, on the
// 16-bit grid where the scene is one of 16-bit samples. The random parts take any source of
// unit Gaussian draws, so that a seed fixes them.

// White noise of the given RMS level.
template <typename Gaussian>
std::vector<double> whiteNoise(size_t samples, double level, Gaussian&& gaussian) {
    std::vector<double> noise(samples);
    for (double& x : noise) x = level * gaussian();
    return noise;
}
inline std::vector<double> whiteNoise(SeededRandom& random, size_t samples, double level) {
    return whiteNoise(samples, level, [&random] { return random.gaussian(); });
}

// A room's echo path: silence for the bulk delay, the direct sound, then a tail of noise
// decaying by 60 dB over `decaySamples` (the tail's first sample `tail` times a unit draw).
struct RoomShape {
    size_t bulkDelay = 0;
    size_t decaySamples = 1;  // the direct sound and the tail after it
    double direct = 1.0;
    double tail = 0.5;
    double gain = 0.0;  // the root of the energy the response is scaled to; 0: as drawn
};

// Scales the response so that the root of its energy is `gain` (a silent one stays silent).
void scaleToGain(std::vector<double>& response, double gain);

template <typename Gaussian>
std::vector<double> roomResponse(const RoomShape& shape, Gaussian&& gaussian) {
    // The direct sound takes one sample whatever the tail's length.
    std::vector<double> response(shape.bulkDelay + std::max<size_t>(shape.decaySamples, 1), 0.0);
    const double tau = static_cast<double>(shape.decaySamples) / std::log(1000.0);
    response[shape.bulkDelay] = shape.direct;
    for (size_t n = 1; n < shape.decaySamples; ++n) {
        response[shape.bulkDelay + n] =
            shape.tail * std::exp(-static_cast<double>(n) / tau) * gaussian();
    }
    if (shape.gain > 0.0) scaleToGain(response, shape.gain);
    return response;
}
inline std::vector<double> roomResponse(const RoomShape& shape, SeededRandom& random) {
    return roomResponse(shape, [&random] { return random.gaussian(); });
}

// The first signal.size() samples of the convolution of the signal with the response.
std::vector<double> convolve(const std::vector<double>& signal,
                             const std::vector<double>& response);

// The microphone: echo + near end + noise, sample by sample in that order, a part shorter than
// the echo counting as silence beyond its end; rounded to the 16-bit grid when asked.
std::vector<double> microphone(const std::vector<double>& echo, const std::vector<double>& nearEnd,
                               const std::vector<double>& noise, bool sixteenBitGrid);

// 10 log10 of ||w - h||^2 / ||h||^2 for taps w against a response h, the shorter extended by
// zeros; 0 for a silent response, -inf for taps equal to it.
double misalignmentDb(const std::vector<double>& taps, const std::vector<double>& response);

// The RMS of signal[begin, end) (0 for an empty stretch).
double rms(const std::vector<double>& signal, size_t begin, size_t end);
// A level `belowDb` decibels under `level`.
inline double levelBelow(double level, double belowDb) {
    return level * std::pow(10.0, -belowDb / 20.0);
}

// Rounds to the 16-bit grid (values in [-1, 1) at 1/32768 steps), clipping at full scale, so
// that every canceller of a scene sees exactly the same samples.
double onSixteenBitGrid(double value);
std::vector<double> onSixteenBitGrid(const std::vector<double>& signal);
std::vector<int16_t> toSixteenBit(const std::vector<double>& signal);

}  // namespace qbhost
