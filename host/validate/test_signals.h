#pragma once

#include "host/lib/seeded_random.h"
#include "host/validate/sample_buffer.h"

namespace qbvalidate {

// The kinds of input the runs feed.
enum class SignalKind { Noise, Silence, FullScale, Denormal };
inline constexpr SignalKind kSignalKinds[] = {SignalKind::Noise, SignalKind::Silence,
                                              SignalKind::FullScale, SignalKind::Denormal};
const char* signalName(SignalKind kind);

// Fills every sample of the buffer with finite values of the kind, representable in its type.
// Integer types get the smallest non-zero magnitude for Denormal.
void fillSignal(SampleBuffer& buffer, SignalKind kind, qbhost::SeededRandom& random);

}  // namespace qbvalidate
