#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/lib/seeded_random.h"

// Signals of the built-in demo, made from fixed seeds so that every build produces the same
// samples (the demo's results are compared across builds).

std::vector<double> whiteNoise(qbhost::SeededRandom& random, size_t samples, double level);

// A room's echo path: silence for the bulk delay, a direct sound, then a tail of noise decaying
// by 60 dB over `decaySamples`; scaled to the given gain (the root of its energy).
std::vector<double> roomImpulseResponse(qbhost::SeededRandom& random, size_t bulkDelay,
                                        size_t decaySamples, double gain);

// The first `signal.size()` samples of the convolution of the signal with the response.
std::vector<double> convolve(const std::vector<double>& signal,
                             const std::vector<double>& response);

// A speech-like stand-in for recorded voices: voiced syllables (a pulse train with a gliding
// pitch through two resonances) separated by pauses.
std::vector<double> syntheticSpeech(qbhost::SeededRandom& random, double sampleRate,
                                    double seconds);

// Rounds to the 16-bit grid (values in [-1, 1) at 1/32768 steps), clipping at full scale, so
// that the module and the peer see exactly the same samples.
std::vector<double> onSixteenBitGrid(const std::vector<double>& signal);
std::vector<int16_t> toSixteenBit(const std::vector<double>& signal);

double rms(const std::vector<double>& signal, size_t begin, size_t end);
