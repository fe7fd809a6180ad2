/*
 * Synthesises a speech-like signal from syllables and pauses. A syllable is a pulse train with a
 * little noise under a half-sine envelope, which two resonances then filter in place, one after
 * the other. The random values come from the caller's generator, so the number and order of draws
 * fix both this signal and whatever the caller draws next.
 */
#include "host/cli/demo_signals.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// A two-pole resonance at the given frequency and bandwidth, run over the signal in place.
void resonate(std::vector<double>& x, size_t begin, size_t end, double frequency, double bandwidth,
              double sampleRate) {
    // The pole radius; it stays below 1 for a positive bandwidth, which keeps the recursion
    // stable. A bandwidth of 120 Hz at 16000 Hz gives about 0.977.
    const double r = std::exp(-std::numbers::pi * bandwidth / sampleRate);
    const double a1 = 2.0 * r * std::cos(2.0 * std::numbers::pi * frequency / sampleRate);
    const double a2 = -r * r;
    // Zero state at the start and a stop at `end` keep the ringing of one syllable out of the next
    // and out of the pause.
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
            // Runs over the full length even when the signal's end cuts the syllable short, so the
            // last one may stop mid-envelope.
            const double t = static_cast<double>(n - position) / static_cast<double>(length);
            // Phase counts pitch periods. The factor glides from 1.1 to 0.9, so a 100 Hz syllable
            // falls from 110 Hz to 90 Hz. Subtracting 1 after a pulse keeps the fraction and so
            // the average pitch.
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
    const double level = qbhost::rms(speech, 0, speech.size());
    // A signal too short to hold a syllable after the opening 0.2 s is all zeros and must not be
    // divided by its level.
    if (level > 0.0) {
        for (double& x : speech) x *= 0.1 / level;
    }
    return speech;
}
