#pragma once

#include <cstdint>

// The sample type of a block, named by the flags of input pin 0's stream record.
enum class SampleType : uint8_t {
    None,  // flags with none or several of the six format bits: the block is not touched
    PlayBuffer,
    Int8,
    Int16,
    Int32,
    Float32,
    Double64,
};

// Exactly one of FMT_PLAY_BUFFER, FMT_INT8, FMT_INT16, FMT_INT32, FMT_FLOAT32 and FMT_DOUBLE64
// names the type; any other combination gives None. Other bits are ignored.
SampleType sampleTypeOf(int32_t flags);

// Host blocks are read and written element by element through byte copies, so a block need not
// be aligned for its element type.

// n samples of the given type into dst at their plain numeric value.
void readSamples(SampleType type, const void* block, int32_t n, double* dst);

// n values into a block of the given type: integers truncated toward zero (see errorToInt32)
// keeping the low-order bits of the pin's width, f32 rounded to nearest.
void writeSamples(SampleType type, const double* src, int32_t n, void* block);

// The block itself as doubles, for a block of f64 samples (a play buffer or FMT_DOUBLE64) at an
// address aligned for double: the filter then reads and writes it directly, without a copy.
// Null for every other block, whose samples go through readSamples and writeSamples.
const double* doublesOf(SampleType type, const void* block);
double* doublesOf(SampleType type, void* block);

// n values as f64, whatever the stream's type (the taps output).
void writeDoubles(const double* src, int32_t n, void* block);

// An error value as the 32-bit integer an integer pin keeps the low bits of: truncated toward
// zero; beyond the int32 range saturated to INT32_MIN or INT32_MAX; NaN gives 0.
int32_t errorToInt32(double value);
