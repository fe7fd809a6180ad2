// Process per block, through the host and the effect's table of operations, beside the same
// block written plainly on FFTW. Prints per N the time per block, the ratio ours / FFTW-based,
// the samples per second and the cost per sample over log2(2N).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_signals.h"
#include "effect/module_entry.h"
#include "fftw_block.h"
#include "module_block.h"

namespace {

constexpr double kMu = 1e-3;
constexpr int32_t kBlockLengths[] = {64, 256, 1024, 4096, 16384, 65536};
constexpr int32_t kRatioFrom = 256;  // the smallest N the ratio bar applies to

const qbhost::Module& linkedModule() {
    static const auto module = qbhost::Module::fromEntryPoints(&LoadEffect, &GetInfoEffect);
    return *module;
}

template <typename Filter>
void runBlocks(benchmark::State& state, Filter& filter, const BenchSignals& signals) {
    int64_t block = 0;
    for (auto _ : state) {
        filter.process(signals.reference(block), signals.desired(block));
        ++block;
        benchmark::DoNotOptimize(filter.error().data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(filter.error().size()));
}

enum class Implementation { Ours, Fftw };

struct Key {
    int32_t n;
    bool taps;
    Implementation implementation;
    bool operator<(const Key& o) const {
        return std::tie(n, taps, implementation) < std::tie(o.n, o.taps, o.implementation);
    }
};

std::map<std::string, Key>& registered() {
    static std::map<std::string, Key> names;
    return names;
}

void registerAll() {
    for (int32_t n : kBlockLengths) {
        for (bool taps : {true, false}) {
            const std::string suffix =
                std::string(taps ? "/taps_on/" : "/taps_off/") + std::to_string(n);
            const std::string ours = "process_ours" + suffix;
            const std::string fftw = "process_fftw" + suffix;
            registered()[ours] = {n, taps, Implementation::Ours};
            registered()[fftw] = {n, taps, Implementation::Fftw};
            benchmark::RegisterBenchmark(ours.c_str(),
                                         [n, taps](benchmark::State& state) {
                                             const BenchSignals signals(n, 7);
                                             ModuleBlock filter(linkedModule(), n, kMu, taps);
                                             runBlocks(state, filter, signals);
                                         })
                ->MinTime(0.2)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(fftw.c_str(),
                                         [n, taps](benchmark::State& state) {
                                             const BenchSignals signals(n, 7);
                                             FftwBlock filter(n, kMu, taps);
                                             runBlocks(state, filter, signals);
                                         })
                ->MinTime(0.2)
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

// Keeps the time per block (CPU time, less sensitive to a busy machine) of every run.
class CollectingReporter : public benchmark::ConsoleReporter {
  public:
    std::map<Key, double> secondsPerBlock;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0) {
                continue;
            }
            const auto found = registered().find(run.run_name.function_name);
            if (found == registered().end()) continue;
            secondsPerBlock[found->second] =
                run.cpu_accumulated_time / static_cast<double>(run.iterations);
        }
    }
};

// Both filters on the same blocks give the same error signal (to rounding).
double largestDisagreement(int32_t n) {
    const BenchSignals signals(n, 11);
    ModuleBlock ours(linkedModule(), n, kMu, true);
    FftwBlock fftw(n, kMu, true);
    double worst = 0.0;
    for (int64_t b = 0; b < 6; ++b) {
        ours.process(signals.reference(b), signals.desired(b));
        fftw.process(signals.reference(b), signals.desired(b));
        for (size_t k = 0; k < ours.error().size(); ++k) {
            worst = std::max(worst, std::fabs(ours.error()[k] - fftw.error()[k]));
            worst = std::max(worst, std::fabs(ours.taps()[k] - fftw.taps()[k]));
        }
    }
    return worst;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    registerAll();
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nper block (CPU time), adapting, vectors of doubles, mu %g\n", kMu);
    std::printf("%7s %5s %12s %12s %7s %14s %10s %12s %10s\n", "N", "taps", "ours us", "fftw us",
                "ratio", "samples/s", "ns/sample", "ns/s/log2L", "max |diff|");
    double worstRatio = 0.0;
    for (int32_t n : kBlockLengths) {
        const double disagreement = largestDisagreement(n);
        for (bool taps : {true, false}) {
            const auto ours = reporter.secondsPerBlock.find({n, taps, Implementation::Ours});
            const auto fftw = reporter.secondsPerBlock.find({n, taps, Implementation::Fftw});
            if (ours == reporter.secondsPerBlock.end() || fftw == reporter.secondsPerBlock.end()) {
                continue;
            }
            const double ratio = ours->second / fftw->second;
            if (n >= kRatioFrom) worstRatio = std::max(worstRatio, ratio);
            const double nsPerSample = ours->second * 1e9 / n;
            std::printf("%7d %5s %12.2f %12.2f %7.3f %14.4g %10.2f %12.3f %10.2g\n", n,
                        taps ? "on" : "off", ours->second * 1e6, fftw->second * 1e6, ratio,
                        n / ours->second, nsPerSample, nsPerSample / std::log2(2.0 * n),
                        disagreement);
        }
    }
    std::printf("worst ratio to the FFTW-based block: %.3f\n", worstRatio);
    benchmark::Shutdown();
    return 0;
}
