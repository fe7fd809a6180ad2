// How the partitioned filter converges against the unpartitioned one, and what its constraint
// schedule costs in quality:
// - white noise at 48 kHz through a room of 4096 taps (noise 40 dB below the echo), N = 4096,
//   B = N against B = 256 with one partition constrained per block and with every partition
//   constrained: the misalignment after 1, 2, 5 and 10 s and the time to -20 dB;
// - the demo's speech scene (16 kHz, its voices, its double talk), N = 1024, B = N against
//   B = 64 (P = 16): ERLE per stretch as the README's table gives it.
// mu = 0.3 (the front ends' default); the module control, and on white noise the robust one too.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "bench/partition/partition_signals.h"
#include "engine/adaptive_filter.h"
#include "host/cli/demo_scenes.h"
#include "host/lib/echo_scene_builder.h"
#include "tests/support/filter_test_access.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Variant {
    const char* name;
    int32_t partition;  // 0: B = N
    bool fullConstraint;
    StepControl control = StepControl::Module;
};

void whiteNoiseTable() {
    constexpr int rate = 48000;
    constexpr int32_t n = 4096;
    constexpr double kSeconds = 10.0;
    const Samples h = roomResponse(n, 4);
    const size_t total = static_cast<size_t>(kSeconds * rate) / n * n;
    const Samples x = whiteNoise(3, 0.1, total);
    const Samples echo = qbhost::convolve(x, h);
    const Samples noise =
        whiteNoise(5, qbhost::levelBelow(qbhost::rms(echo, 0, total), 40.0), total);
    const Samples d = qbhost::microphone(echo, {}, noise, false);

    std::printf("white noise, 48 kHz, room of %d taps, noise 40 dB below the echo, N = %d\n", n, n);
    std::printf("%-32s %8s %8s %8s %8s %14s\n", "variant", "1 s dB", "2 s dB", "5 s dB", "10 s dB",
                "to -20 dB (s)");
    for (const Variant& v :
         {Variant{"module, B = N", 0, false}, Variant{"module, B = 256, one a block", 256, false},
          Variant{"module, B = 256, all each block", 256, true},
          Variant{"robust, B = N", 0, false, StepControl::Robust},
          Variant{"robust, B = 256", 256, false, StepControl::Robust}}) {
        AdaptiveFilter filter;
        filter.start(FilterConfig{.length = n,
                                  .partition = v.partition,
                                  .stepSize = 0.3,
                                  .control = v.control,
                                  .sampleRate = rate});
        const int32_t b = filter.blockLength();
        if (v.fullConstraint)
            AdaptiveFilterTestAccess::setConstraintsPerBlock(filter, filter.partitions());
        Samples error(static_cast<size_t>(b)), taps(static_cast<size_t>(n));
        // The misalignment after the block that ends at or after each whole second, and every
        // 10 ms (or each block, when blocks are longer) for the time to -20 dB.
        const size_t marks[] = {1, 2, 5, 10};
        double at[4] = {kNaN, kNaN, kNaN, kNaN};
        double reached = kNaN;
        const size_t every = std::max<size_t>(static_cast<size_t>(b), rate / 100);
        size_t nextCheck = every;
        for (size_t k = 0; k + static_cast<size_t>(b) <= total; k += static_cast<size_t>(b)) {
            filter.process(&x[k], &d[k], error.data(), nullptr);
            const size_t done = k + static_cast<size_t>(b);
            const bool atSecond = done / rate != k / rate;
            if (done < nextCheck && !atSecond && done != total) continue;
            if (done >= nextCheck) nextCheck += every;
            filter.copyTaps(taps.data());
            const double miss = qbhost::misalignmentDb(taps, h);
            if (std::isnan(reached) && miss <= -20.0) reached = static_cast<double>(done) / rate;
            for (size_t i = 0; i < 4; ++i) {
                if (std::isnan(at[i]) && done >= marks[i] * rate) at[i] = miss;
            }
            if (done == total) {
                for (double& m : at) m = std::isnan(m) ? miss : m;
            }
        }
        std::printf("%-32s %8.2f %8.2f %8.2f %8.2f %14.3f\n", v.name, at[0], at[1], at[2], at[3],
                    reached);
    }
}

double erleDb(const std::vector<double>& mic, const Samples& error, size_t begin, size_t end) {
    double m = 0.0, e = 0.0;
    for (size_t k = begin; k < end; ++k) {
        m += mic[k] * mic[k];
        e += error[k] * error[k];
    }
    return 10.0 * std::log10(m / e);
}

void speechTable() {
    constexpr int32_t n = 1024;
    std::string description;
    const EchoScene scene = speechScene(n, kDefaultVoiceFolder, &description);
    std::printf("\nthe demo's speech scene (%s), N = %d\n", description.c_str(), n);
    std::printf("%-28s %14s %14s %14s %10s\n", "variant", "s1-6 mean dB", "worst s7-9 dB",
                "s10-12 mean dB", "resets");
    for (const Variant& v : {Variant{"B = N", 0, false}, Variant{"B = 64, one a block", 64, false},
                             Variant{"B = 64, all each block", 64, true}}) {
        AdaptiveFilter filter;
        filter.start(FilterConfig{.length = n, .partition = v.partition, .stepSize = 0.3});
        const auto b = static_cast<size_t>(filter.blockLength());
        if (v.fullConstraint)
            AdaptiveFilterTestAccess::setConstraintsPerBlock(filter, filter.partitions());
        Samples error(scene.mic.size());
        for (size_t k = 0; k + b <= scene.mic.size(); k += b) {
            filter.process(&scene.farEnd[k], &scene.mic[k], &error[k], nullptr);
        }
        const size_t second = static_cast<size_t>(scene.sampleRate);
        const auto mean = [&](size_t from, size_t to) {
            double sum = 0.0;
            int count = 0;
            for (size_t s = from; s <= to && s * second <= scene.mic.size(); ++s) {
                sum += erleDb(scene.mic, error, (s - 1) * second, s * second);
                ++count;
            }
            return count > 0 ? sum / count : kNaN;
        };
        double worst = kInfinity;
        for (size_t s = 7; s <= 9 && s * second <= scene.mic.size(); ++s) {
            worst = std::min(worst, erleDb(scene.mic, error, (s - 1) * second, s * second));
        }
        std::printf("%-28s %14.2f %14.2f %14.2f %10llu\n", v.name, mean(1, 6), worst, mean(10, 12),
                    static_cast<unsigned long long>(filter.selfResets()));
    }
}

}  // namespace

int main() {
    whiteNoiseTable();
    speechTable();
    return 0;
}
