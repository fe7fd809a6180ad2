// Process per block, through the host and the effect's table of operations, beside the same
// block written plainly on FFTW, on its complex transforms and on its real-input transforms (the
// peer). Prints per N the time per block, the ratios ours / FFTW-based, the samples per second,
// the cost per sample over log2(2N), and the memory a run holds per tap.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/process/bench_signals.h"
#include "bench/process/fftw_block.h"
#include "bench/process/fftw_real_block.h"
#include "bench/process/module_block.h"
#include "dsp/dsp_memory.h"
#include "effect/module_entry.h"

namespace {

constexpr double kMu = 1e-3;
constexpr int32_t kBlockLengths[] = {64, 256, 1024, 4096, 16384, 65536};
constexpr int32_t kRatioFrom = 256;  // the smallest N the ratio bar applies to
constexpr double kMinTime = 0.15;    // seconds per benchmark, so that the program stays short

// The static is built on the first call and kept until the program ends, so the timed runs, the
// comparison and the memory count share one module.
const qbhost::Module& linkedModule() {
    static const auto module = qbhost::Module::fromEntryPoints(&LoadEffect, &GetInfoEffect);
    return *module;
}

// Works with any filter that has process() and error(). The caller builds the filter and the
// signals before the loop starts, which keeps their construction out of the measured time.
template <typename Filter>
void runBlocks(benchmark::State& state, Filter& filter, const BenchSignals& signals) {
    int64_t block = 0;
    for (auto _ : state) {
        filter.process(signals.reference(block), signals.desired(block));
        ++block;
        // Makes the error output count as used, so the compiler cannot drop the work that produces
        // it.
        benchmark::DoNotOptimize(filter.error().data());
    }
    // An item is one sample: with 256 error values per block, 1000 iterations count as 256000
    // items.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(filter.error().size()));
}

enum class Implementation { Ours, Fftw, FftwReal };

// One measured configuration. The ordering that std::map needs compares n first, then taps, then
// the implementation, so two keys are equivalent only when all three agree.
struct Key {
    int32_t n;
    bool taps;
    Implementation implementation;
    bool operator<(const Key& o) const {
        return std::tie(n, taps, implementation) < std::tie(o.n, o.taps, o.implementation);
    }
};

// Leads from a benchmark's name back to its configuration. registerAll() fills it before the run
// and the reporter looks names up in it, so no name has to be parsed.
std::map<std::string, Key>& registered() {
    static std::map<std::string, Key> names;
    return names;
}

void registerAll() {
    for (int32_t n : kBlockLengths) {
        for (bool taps : {true, false}) {
            // For N = 256 with taps the three names are process_ours/taps_on/256,
            // process_fftw/taps_on/256 and process_fftw_real/taps_on/256.
            const std::string suffix =
                std::string(taps ? "/taps_on/" : "/taps_off/") + std::to_string(n);
            const std::string ours = "process_ours" + suffix;
            const std::string fftw = "process_fftw" + suffix;
            const std::string fftwReal = "process_fftw_real" + suffix;
            registered()[ours] = {n, taps, Implementation::Ours};
            registered()[fftw] = {n, taps, Implementation::Fftw};
            registered()[fftwReal] = {n, taps, Implementation::FftwReal};
            // The lambdas run later, from RunSpecifiedBenchmarks, when the loop variables are
            // gone, so they capture n and taps by value. Each call builds its own signals and
            // filter, with the same signal arguments for all three implementations.
            benchmark::RegisterBenchmark(ours.c_str(),
                                         [n, taps](benchmark::State& state) {
                                             const BenchSignals signals(n, 7);
                                             ModuleBlock filter(linkedModule(), n, kMu, taps);
                                             runBlocks(state, filter, signals);
                                         })
                ->MinTime(kMinTime)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(fftw.c_str(),
                                         [n, taps](benchmark::State& state) {
                                             const BenchSignals signals(n, 7);
                                             FftwBlock filter(n, kMu, taps);
                                             runBlocks(state, filter, signals);
                                         })
                ->MinTime(kMinTime)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(fftwReal.c_str(),
                                         [n, taps](benchmark::State& state) {
                                             const BenchSignals signals(n, 7);
                                             FftwRealBlock filter(n, kMu, taps);
                                             runBlocks(state, filter, signals);
                                         })
                ->MinTime(kMinTime)
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

// Keeps the time per block (CPU time, less sensitive to a busy machine) of every run, the
// smallest one when a benchmark is repeated (--benchmark_repetitions).
class CollectingReporter : public benchmark::ConsoleReporter {
  public:
    // Filled while the benchmarks run and read by main() afterwards. A configuration that was
    // filtered out or failed has no entry.
    std::map<Key, double> secondsPerBlock;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Repetitions also report aggregates such as the mean, which are not measurements of
            // their own. A run without iterations would divide by zero below.
            if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0) {
                continue;
            }
            // function_name is the name as registered, without the minimum-time suffix that
            // MinTime adds to the printed name, so it matches the map's keys.
            const auto found = registered().find(run.run_name.function_name);
            if (found == registered().end()) continue;
            // The accumulated time covers all iterations: 0.2 s over 1000 iterations is 0.0002 s
            // per block.
            const double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            // emplace leaves an existing entry alone, and the next line then lowers it if needed:
            // repetitions of 12, 10 and 11 us keep 10 us.
            const auto [entry, added] = secondsPerBlock.emplace(found->second, seconds);
            if (!added) entry->second = std::min(entry->second, seconds);
        }
    }
};

// The filters on the same blocks give the same error signal and taps (to rounding): the largest
// difference of ours from either FFTW-based block.
double largestDisagreement(int32_t n) {
    const BenchSignals signals(n, 11);
    ModuleBlock ours(linkedModule(), n, kMu, true);
    FftwBlock fftw(n, kMu, true);
    FftwRealBlock fftwReal(n, kMu, true);
    double worst = 0.0;
    // The filters keep adapting from block to block, so a difference in the taps after one block
    // can also show in the errors of the next.
    for (int64_t b = 0; b < 6; ++b) {
        ours.process(signals.reference(b), signals.desired(b));
        fftw.process(signals.reference(b), signals.desired(b));
        fftwReal.process(signals.reference(b), signals.desired(b));
        for (size_t k = 0; k < ours.error().size(); ++k) {
            for (const auto* peer : {&fftw.error(), &fftwReal.error()})
                worst = std::max(worst, std::fabs(ours.error()[k] - (*peer)[k]));
            for (const auto* peer : {&fftw.taps(), &fftwReal.taps()})
                worst = std::max(worst, std::fabs(ours.taps()[k] - (*peer)[k]));
        }
    }
    return worst;
}

// The bytes a run obtains from the signal-processing library's allocator at Start (the filter's
// arrays, its transforms' tables and work memory, the effect's blocks of doubles).
struct CountingAllocator {
    // A running total of the sizes requested. Nothing is subtracted when memory is released, so it
    // is not a count of live memory.
    static inline int64_t bytes = 0;
    static void* allocate(size_t size) {
        bytes += static_cast<int64_t>(size);
        return std::malloc(size);
    }
};

// Swaps the allocation function in the global table while one run is built and destroyed, then
// restores the whole table. Runs built elsewhere are therefore not counted.
int64_t bytesAllocatedByStart(int32_t n) {
    const DspMemoryTable saved = dspMemoryTable;
    dspMemoryTable.allocate = &CountingAllocator::allocate;
    CountingAllocator::bytes = 0;
    int64_t bytes = 0;
    {
        ModuleBlock run(linkedModule(), n, kMu, true);  // its constructor starts the run
        // Read inside the scope, while the run is still alive, so the count covers construction
        // alone.
        bytes = CountingAllocator::bytes;
    }
    dspMemoryTable = saved;
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    registerAll();
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nper block (CPU time), adapting, vectors of doubles, mu %g\n", kMu);
    std::printf("(fftw: on complex transforms; real: on real-input transforms, the peer)\n");
    std::printf("%7s %5s %10s %10s %7s %10s %7s %12s %10s %11s %10s %10s\n", "N", "taps", "ours us",
                "fftw us", "ratio", "real us", "ratio", "samples/s", "ns/sample", "ns/s/log2L",
                "max |diff|", "bytes/tap");
    double worstRatio = 0.0;
    double worstRealRatio = 0.0;
    // Gives 0.0 for a configuration without a measurement, for instance one excluded by
    // --benchmark_filter. The table loop takes that as the sign to skip the row.
    const auto time = [&](int32_t n, bool taps, Implementation implementation) {
        const auto found = reporter.secondsPerBlock.find({n, taps, implementation});
        return found == reporter.secondsPerBlock.end() ? 0.0 : found->second;
    };
    for (int32_t n : kBlockLengths) {
        // Both figures are taken once per N with the taps output on, so the "on" and "off" rows of
        // one N print the same values.
        const double disagreement = largestDisagreement(n);
        const double bytesPerTap = static_cast<double>(bytesAllocatedByStart(n)) / n;
        for (bool taps : {true, false}) {
            const double ours = time(n, taps, Implementation::Ours);
            const double fftw = time(n, taps, Implementation::Fftw);
            const double fftwReal = time(n, taps, Implementation::FftwReal);
            if (ours == 0.0 || fftw == 0.0 || fftwReal == 0.0) continue;
            const double ratio = ours / fftw;
            const double realRatio = ours / fftwReal;
            // Shorter blocks are printed but do not enter the worst ratios. If no length from 256
            // up was measured, both stay at 0.
            if (n >= kRatioFrom) {
                worstRatio = std::max(worstRatio, ratio);
                worstRealRatio = std::max(worstRealRatio, realRatio);
            }
            // With N = 256 and 2.56 us per block this is 10 ns per sample. Divided by log2(512) =
            // 9, the normalised cost is 1.111.
            const double nsPerSample = ours * 1e9 / n;
            std::printf(
                "%7d %5s %10.2f %10.2f %7.3f %10.2f %7.3f %12.4g %10.2f %11.3f %10.2g %10.1f\n", n,
                taps ? "on" : "off", ours * 1e6, fftw * 1e6, ratio, fftwReal * 1e6, realRatio,
                n / ours, nsPerSample, nsPerSample / std::log2(2.0 * n), disagreement, bytesPerTap);
        }
    }
    std::printf("worst ratio to the FFTW-based block: %.3f\n", worstRatio);
    std::printf("worst ratio to the real-input FFTW block: %.3f\n", worstRealRatio);
    benchmark::Shutdown();
    return 0;
}
