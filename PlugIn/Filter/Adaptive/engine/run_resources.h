#pragma once

#include <cstdint>

struct PlugIn;

// What a run holds: the seven arrays of fftLength Complex64, the FftSpec for that
// length and the transforms' work area. They exist all together or not at all.

// Creates them for transforms of fftLength points, zero-filled. False when any of them cannot
// be had (a length of 0 or less, an order the FFT does not support, no memory): nothing is then
// held. A length that is not a power of two gets the order of its integer log2.
bool acquireRunResources(PlugIn& plugIn, int32_t fftLength);

// Releases whatever exists; every reference becomes empty.
void releaseRunResources(PlugIn& plugIn);

// True while the run holds its arrays and its FftSpec.
bool runResourcesHeld(const PlugIn& plugIn);
