#include "bench/process/bench_signals.h"

#include <random>

BenchSignals::BenchSignals(int32_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const double unknown[4] = {0.6, -0.3, 0.15, 0.05};
    std::vector<double> recent(4, 0.0);
    for (int b = 0; b < kBlocks; ++b) {
        std::vector<double> xb(static_cast<size_t>(n)), db(static_cast<size_t>(n));
        for (size_t k = 0; k < xb.size(); ++k) {
            xb[k] = unit(random);
            recent.erase(recent.begin());
            recent.push_back(xb[k]);
            double y = 0.01 * unit(random);
            for (int m = 0; m < 4; ++m) y += unknown[m] * recent[static_cast<size_t>(3 - m)];
            db[k] = y;
        }
        x.push_back(std::move(xb));
        d.push_back(std::move(db));
    }
}
