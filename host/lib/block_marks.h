#pragma once

#include <cstddef>
#include <cstdint>

namespace qbhost {

// The marks a host leaves in an output block before Process, to tell afterwards whether the
// effect wrote it. There are two, `which` 0 and 1. In a floating block each sample holds a
// signalling NaN (quiet bit clear, payload 0x5A5A..., negative for mark 0), which no arithmetic
// produces, so a sample that still holds one was not written. Integer blocks have no value a
// computed output cannot take (int8 -91 is the byte 0xA5): their bytes hold 0xA5 or 0x5A, and
// only two blocks marked differently and fed the same way, both still marked, show no write.
uint8_t markByte(int which);
void markSamples(void* block, size_t count, size_t sampleBytes, bool floating, int which);
bool samplesHoldMark(const void* block, size_t count, size_t sampleBytes, bool floating, int which);

}  // namespace qbhost
