// The engine class's step controls on the same blocks, side by side in one run: the time per
// sample of the robust control and of the module control at the usual filter lengths, their
// ratio, and the memory each holds per tap.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "dsp/dsp_memory.h"
#include "engine/adaptive_filter.h"
#include "host/lib/echo_scene_builder.h"
#include "host/lib/seeded_random.h"

namespace {

constexpr int32_t kBlockLengths[] = {512, 1024, 4096};
constexpr int kBlocks = 64;  // distinct blocks of signal, taken in turn
constexpr double kRate = 16000.0;

// White noise at the far end and its echo through a short path plus noise at the near end.
struct Signals {
    std::vector<double> reference, desired;
    explicit Signals(int32_t n) {
        qbhost::SeededRandom random(7);
        const size_t total = static_cast<size_t>(n) * kBlocks;
        reference = qbhost::whiteNoise(random, total, 0.1);
        std::vector<double> path(46, 0.0);
        path[20] = 0.5;
        path[45] = 0.2;
        desired = qbhost::microphone(qbhost::convolve(reference, path), {},
                                     qbhost::whiteNoise(random, total, 1e-4), false);
    }
};

FilterConfig configFor(int32_t n, StepControl control) {
    FilterConfig config;
    config.length = n;
    config.stepSize = 0.3;
    config.control = control;
    config.sampleRate = kRate;
    return config;
}

void runControl(benchmark::State& state, int32_t n, StepControl control) {
    const Signals signals(n);
    AdaptiveFilter filter;
    if (!filter.start(configFor(n, control))) {
        state.SkipWithError("no memory");
        return;
    }
    std::vector<double> error(static_cast<size_t>(n));
    int64_t block = 0;
    for (auto _ : state) {
        const size_t at = static_cast<size_t>(block % kBlocks) * static_cast<size_t>(n);
        filter.process(&signals.reference[at], &signals.desired[at], error.data(), nullptr);
        benchmark::DoNotOptimize(error.data());
        ++block;
    }
    state.SetItemsProcessed(state.iterations() * n);
}

struct CountingAllocator {
    static inline int64_t bytes = 0;
    static void* allocate(size_t size) {
        bytes += static_cast<int64_t>(size);
        return std::malloc(size);
    }
};

double bytesPerTap(int32_t n, StepControl control) {
    const DspMemoryTable saved = dspMemoryTable;
    dspMemoryTable.allocate = &CountingAllocator::allocate;
    CountingAllocator::bytes = 0;
    {
        AdaptiveFilter filter;
        filter.start(configFor(n, control));
    }
    dspMemoryTable = saved;
    return static_cast<double>(CountingAllocator::bytes) / n;
}

// ns per sample by (N, control), from the runs.
class CollectingReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::pair<int32_t, int>, double> nsPerSample;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.iterations == 0 || run.run_type != Run::RT_Iteration) continue;
            for (const auto& [label, key] : keys) {
                // The name carries the options after the label ("module/512/min_time:0.300").
                if (run.benchmark_name().rfind(label + "/", 0) != 0) continue;
                nsPerSample[key] = run.GetAdjustedCPUTime() / key.first;  // the time unit is ns
            }
        }
    }
    std::map<std::string, std::pair<int32_t, int>> keys;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    CollectingReporter reporter;
    for (int32_t n : kBlockLengths) {
        for (const auto& [name, control] :
             {std::pair{"module", StepControl::Module}, std::pair{"robust", StepControl::Robust}}) {
            const std::string label = std::string(name) + "/" + std::to_string(n);
            benchmark::RegisterBenchmark(label.c_str(), [n, c = control](benchmark::State& s) {
                runControl(s, n, c);
            })->MinTime(0.3);
            reporter.keys[label] = {n, control == StepControl::Robust ? 1 : 0};
        }
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nper sample (CPU time), mu 0.3, %g Hz\n", kRate);
    std::printf("%8s %12s %12s %14s %16s %16s\n", "N", "module ns", "robust ns", "robust/module",
                "module B/tap", "robust B/tap");
    for (int32_t n : kBlockLengths) {
        const double module = reporter.nsPerSample[{n, 0}];
        const double robust = reporter.nsPerSample[{n, 1}];
        std::printf("%8d %12.2f %12.2f %14.2f %16.1f %16.1f\n", n, module, robust,
                    module > 0.0 ? robust / module : 0.0, bytesPerTap(n, StepControl::Module),
                    bytesPerTap(n, StepControl::Robust));
    }
    return 0;
}
