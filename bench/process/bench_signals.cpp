/*
 * Makes a noise reference and its filtered, noisy copy as two continuous signals, then cuts both
 * into kBlocks blocks of n samples.
 */
#include "bench/process/bench_signals.h"

#include "host/lib/echo_scene_builder.h"
#include "host/lib/seeded_random.h"

BenchSignals::BenchSignals(int32_t n, uint32_t seed) {
    qbhost::SeededRandom random(seed);
    const auto length = static_cast<size_t>(n) * kBlocks;
    // White noise through a short unknown filter, plus noise 40 dB down.
    const std::vector<double> far = qbhost::whiteNoise(random, length, 0.5);
    // Convolving before the cut lets the filter's memory run across block borders, as in a
    // continuous stream.
    const std::vector<double> mic =
        qbhost::microphone(qbhost::convolve(far, {0.6, -0.3, 0.15, 0.05}), {},
                           qbhost::whiteNoise(random, length, 0.005), false);
    for (int b = 0; b < kBlocks; ++b) {
        const auto begin = static_cast<std::ptrdiff_t>(b) * n;
        x.emplace_back(far.begin() + begin, far.begin() + begin + n);
        d.emplace_back(mic.begin() + begin, mic.begin() + begin + n);
    }
}
