#include "bench/partition/partition_signals.h"

#include <cmath>
#include <random>

Samples whiteNoise(uint32_t seed, double level, size_t samples) {
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0.0, level);
    Samples x(samples);
    for (double& v : x) v = normal(random);
    return x;
}

Samples roomResponse(size_t taps, uint32_t seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    Samples h(taps, 0.0);
    const size_t bulk = taps / 16;
    h[bulk] = 0.8;
    for (size_t k = bulk + 1; k < taps; ++k) {
        const double decay =
            std::pow(10.0, -3.0 * static_cast<double>(k - bulk) / static_cast<double>(taps - bulk));
        h[k] = 0.3 * decay * normal(random);
    }
    return h;
}

double misalignmentDb(const Samples& w, const Samples& h) {
    double miss = 0.0;
    double norm = 0.0;
    for (size_t k = 0; k < w.size(); ++k) {
        const double target = k < h.size() ? h[k] : 0.0;
        miss += (w[k] - target) * (w[k] - target);
        norm += target * target;
    }
    return 10.0 * std::log10(miss / norm);
}
