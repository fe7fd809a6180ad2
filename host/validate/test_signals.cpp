/*
 * Produces the input blocks, one value per sample, drawn from the caller's generator and stored
 * through SampleBuffer::set. Silence draws nothing while the other kinds draw for every sample, so
 * the kind also decides where the generator stands for the next block.
 */
#include "host/validate/test_signals.h"

#include <cfloat>
#include <cmath>

#include "boundary/exchange_records.h"

namespace qbvalidate {

const char* signalName(SignalKind kind) {
    switch (kind) {
        case SignalKind::Noise:
            return "noise";
        case SignalKind::Silence:
            return "silence";
        case SignalKind::FullScale:
            return "full scale";
        case SignalKind::Denormal:
            return "denormal";
    }
    return "?";
}

void fillSignal(SampleBuffer& buffer, SignalKind kind, qbhost::SeededRandom& random) {
    const int32_t flags = buffer.flags();
    const bool floating = buffer.floating();
    const double scale = buffer.fullScale();
    // Flags that include FMT_PLAY_BUFFER take the double branch below, even with FMT_FLOAT32 set.
    const bool single = (flags & FMT_FLOAT32) != 0 && (flags & FMT_PLAY_BUFFER) == 0;
    for (int32_t i = 0; i < buffer.count(); ++i) {
        double value = 0.0;
        switch (kind) {
            case SignalKind::Noise:
                value = random.uniform(-0.5, 0.5) * scale;
                // Integer types take whole numbers only: with a scale of 32767 the noise lies
                // within -16383 to 16383.
                if (!floating) value = std::trunc(value);
                break;
            case SignalKind::Silence:
                value = 0.0;
                break;
            case SignalKind::FullScale:
                // The extremes of the type: +max, and the most negative value of integers.
                value = random.chance(0.5) ? scale : (floating ? -scale : -scale - 1.0);
                break;
            case SignalKind::Denormal: {
                const double sign = random.chance(0.5) ? 1.0 : -1.0;
                if (!floating) {
                    value = sign;
                } else if (single) {
                    // The factor reaches at most 2^22, and 2^22 * 2^-149 = 2^-127 is half the
                    // smallest normal float, so the value is subnormal and exact.
                    value = sign * static_cast<double>(FLT_TRUE_MIN) *
                            static_cast<double>(1 + random.below(1u << 22));
                } else {
                    // The same bound for doubles: 2^51 * 2^-1074 = 2^-1023, half the smallest
                    // normal double.
                    value = sign * DBL_TRUE_MIN * static_cast<double>(1 + random.below(1ull << 51));
                }
                break;
            }
        }
        buffer.set(i, value);
    }
}

}  // namespace qbvalidate
