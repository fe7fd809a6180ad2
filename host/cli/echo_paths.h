#pragma once

#include <cstddef>
#include <vector>

#include "host/lib/echo_scene_builder.h"
#include "host/lib/seeded_random.h"

// Echo paths and line filters for the speech scenes, from the scene's fixed seed.

// A second-order section (b0 b1 b2 / 1 a1 a2), run over a signal in place with zero state.
struct Biquad {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    static Biquad lowPass(double cutoff, double sampleRate);
    static Biquad highPass(double cutoff, double sampleRate);
    void run(std::vector<double>& signal) const;
};

// What a telephone line passes: 300 Hz to 3400 Hz, two sections on each side.
void telephoneBand(std::vector<double>& signal, double sampleRate);

// The echo of a telephone hybrid: a bulk delay, then a short dispersive response (a few
// reflections of alternating sign) limited to the telephone band; scaled to the given gain
// (the root of its energy).
std::vector<double> hybridEchoPath(qbhost::SeededRandom& random, size_t bulkDelay,
                                   double sampleRate, double gain);

// A room: the bulk delay, a direct sound and a decaying noise tail (qbhost::roomResponse), whose
// highs are absorbed above `cutoff` Hz, cut to `maxLength` taps and scaled to the gain.
std::vector<double> roomEchoPath(qbhost::SeededRandom& random, size_t bulkDelay,
                                 size_t decaySamples, double cutoff, double sampleRate,
                                 size_t maxLength, double gain);

// The first signal.size() samples of the convolution, by overlap-add in transforms; the same as
// convolve() to rounding.
std::vector<double> fastConvolve(const std::vector<double>& signal,
                                 const std::vector<double>& response);
