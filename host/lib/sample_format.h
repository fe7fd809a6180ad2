#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "boundary/exchange_records.h"

namespace qbhost {

// One sample type a stream can carry, as the pin records name it: its size and how a value in
// [-1, 1] (a sound file's sample) maps onto it. The module takes every value at its plain
// numeric size, so the mapping fixes the scale: an integer type holds the value times
// 2^(bits - 1), rounded to the nearest integer and held within the type's range.
struct SampleFormat {
    int32_t flags;        // the stream format's flags for this type
    const char* name;     // "vector int16", as the pin records say it
    const char* option;   // "int16", as a command line names it
    size_t bytes;         // of one sample
    bool floating;        // f64 or f32: no scale, NaNs and infinities carried
    double fileScale;     // a sound file's sample in [-1, 1] times this is the stored value
    double largest;       // the largest magnitude the type holds (1.0 for floating types)
    const char* mapping;  // what a sound file's sample becomes, in words
};

// Every sample type, in the order the validator draws them from (a seed's cases depend on it):
// play buffer f64, int8, int16, int32, f32, f64.
std::span<const SampleFormat> sampleFormats();

// The type the flags name (a play buffer carries f64); null for flags that name no single
// sample type.
const SampleFormat* sampleFormatOf(int32_t flags);
// Bytes of one sample of the type the flags name; 0 when they name no single type.
size_t sampleBytes(int32_t flags);
// Whether the flags name f64 or f32 samples (a play buffer's included).
bool floatingSamples(int32_t flags);

// Element k of a block of the type, as a double.
double loadSample(const SampleFormat& format, const void* block, size_t k);
// Stores `value` as element k: integer types round it to the nearest integer and hold it within
// their range, a NaN becoming 0; floating types keep it, any NaN becoming a quiet one (signalling
// NaNs mark the blocks an effect has not written, block_marks.h).
void storeSample(const SampleFormat& format, void* block, size_t k, double value);
// Stores `count` values, every `stride`-th of `values` times `scale`, as the block's first
// elements by storeSample's rule, and zeros in the rest of its `length` elements.
void storeSamples(const SampleFormat& format, const double* values, size_t stride, size_t count,
                  double scale, void* block, size_t length);

}  // namespace qbhost
