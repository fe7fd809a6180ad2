// The partitioned filter's cost per sample at the settings of a live echo canceller, beside
// Speex DSP's echo canceller (speex_echo_cancellation, its linear multidelay filter alone) at the
// same filter length and frame, in one run; and, for the record of the design, the same filter
// constraining every partition each block, and the unpartitioned filter of the same length.
#include <benchmark/benchmark.h>
#include <speex/speex_echo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "bench/partition/partition_signals.h"
#include "engine/adaptive_filter.h"
#include "host/lib/echo_scene_builder.h"
#include "tests/support/filter_test_access.h"

namespace {

// Marks a result that is missing, such as a failed run or one left out on the command line; it
// prints as nan and carries through the ratios built from it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

constexpr double kMinTime = 0.2;  // seconds per benchmark
constexpr int kBlocks = 16;       // distinct blocks the runs cycle through

struct Setting {
    int32_t length, partition;
};
// Each length is a whole multiple of its partition, giving 8, 16, 64 and 64 partitions; runEngine
// relies on this when it divides the two.
constexpr Setting kSettings[] = {{1024, 128}, {4096, 256}, {16384, 256}, {65536, 1024}};

enum class Variant { Partitioned, Robust, FullConstraint, Unpartitioned, Speex };
// The result is the first part of the benchmark's name, so it must differ between variants or
// registered() would map two of them to one key.
const char* variantName(Variant v) {
    switch (v) {
        case Variant::Partitioned:
            return "module";
        case Variant::Robust:
            return "robust";
        case Variant::FullConstraint:
            return "module_full_constraint";
        case Variant::Unpartitioned:
            return "module_unpartitioned";
        case Variant::Speex:
            return "speex";
    }
    return "?";
}

// White noise at -20 dB and its echo through a room of 3/4 of the filter's length.
struct Blocks {
    Samples x, d;
    std::vector<int16_t> x16, d16;
    explicit Blocks(const Setting& s) {
        // kBlocks is a lower bound, since the signal also spans at least one filter length: 1024
        // with 128 gives 2048 samples or 16 blocks, but 16384 with 256 gives 64 blocks. The
        // unpartitioned run at 4096 has a single block to repeat.
        const size_t total = static_cast<size_t>(std::max(s.length, kBlocks * s.partition));
        x = whiteNoise(3, 0.1, total);
        d = qbhost::convolve(x, roomResponse(static_cast<size_t>(s.length) * 3 / 4, 4));
        for (size_t k = 0; k < total; ++k) {
            // Full scale lies at ten times the noise's RMS level of 0.1, so x is converted
            // unclamped; the echo's peaks depend on the room's gain, so d is limited to 16 bits
            // first.
            x16.push_back(static_cast<int16_t>(std::lround(x[k] * 32767.0)));
            d16.push_back(static_cast<int16_t>(std::lround(std::clamp(d[k], -1.0, 1.0) * 32767.0)));
        }
    }
};

void runEngine(benchmark::State& state, const Setting& s, Variant variant) {
    // Built ahead of the timed loop, so that making the noise and convolving it stays out of the
    // measured time.
    const Blocks blocks(s);
    // Without partitions one block spans the whole filter, so an iteration then handles s.length
    // samples; the reporter has to divide by the same number.
    const int32_t b = variant == Variant::Unpartitioned ? s.length : s.partition;
    AdaptiveFilter filter;
    const FilterConfig config{
        .length = s.length,
        .partition = b,
        .stepSize = 0.3,
        .control = variant == Variant::Robust ? StepControl::Robust : StepControl::Module,
        .sampleRate = 48000.0};
    // A run marked with an error is passed over by CollectingReporter, and its place in the table
    // shows nan.
    if (!filter.start(config)) {
        state.SkipWithError("start failed");
        return;
    }
    // s.length / b is the number of partitions, for example 4096 / 256 = 16, so the whole filter
    // is constrained in each block.
    if (variant == Variant::FullConstraint)
        AdaptiveFilterTestAccess::setConstraintsPerBlock(filter, s.length / b);
    Samples error(static_cast<size_t>(b));
    const size_t count = blocks.x.size() / static_cast<size_t>(b);
    size_t block = 0;
    for (auto _ : state) {
        // Wraps to the start after the last whole block: with 2048 samples and b = 128, block 16
        // reads from sample 0 again, and at + b stays within the signal.
        const size_t at = (block++ % count) * static_cast<size_t>(b);
        filter.process(&blocks.x[at], &blocks.d[at], error.data(), nullptr);
        benchmark::DoNotOptimize(error.data());
    }
    state.SetItemsProcessed(state.iterations() * b);
}

void runSpeex(benchmark::State& state, const Setting& s) {
    const Blocks blocks(s);
    // Speex takes the frame size first and the filter length second.
    SpeexEchoState* echo = speex_echo_state_init(s.partition, s.length);
    std::vector<spx_int16_t> out(static_cast<size_t>(s.partition));
    const size_t count = blocks.x16.size() / static_cast<size_t>(s.partition);
    size_t block = 0;
    for (auto _ : state) {
        const size_t at = (block++ % count) * static_cast<size_t>(s.partition);
        // The microphone signal comes before the played one here, the reverse of the order in
        // AdaptiveFilter::process.
        speex_echo_cancellation(echo, &blocks.d16[at], &blocks.x16[at], out.data());
        benchmark::DoNotOptimize(out.data());
    }
    speex_echo_state_destroy(echo);
    state.SetItemsProcessed(state.iterations() * s.partition);
}

using Key = std::tuple<int32_t, int32_t, Variant>;

// Leads from a benchmark's name back to its setting and variant, because the reporter is handed
// names. registerAll must fill it before the benchmarks run.
std::map<std::string, Key>& registered() {
    static std::map<std::string, Key> names;
    return names;
}

void registerAll() {
    for (const Setting& s : kSettings) {
        for (Variant v : {Variant::Partitioned, Variant::Robust, Variant::FullConstraint,
                          Variant::Unpartitioned, Variant::Speex}) {
            const std::string name = std::string(variantName(v)) + "/" + std::to_string(s.length) +
                                     "/" + std::to_string(s.partition);
            registered()[name] = {s.length, s.partition, v};
            // The lambda runs long after this loop has ended, so s and v are captured by value.
            benchmark::RegisterBenchmark(name.c_str(),
                                         [s, v](benchmark::State& state) {
                                             if (v == Variant::Speex) {
                                                 runSpeex(state, s);
                                             } else {
                                                 runEngine(state, s, v);
                                             }
                                         })
                ->MinTime(kMinTime)
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

// The CPU time per sample of every run (the smallest of repetitions).
class CollectingReporter : public benchmark::ConsoleReporter {
  public:
    // Holds no entry for a run that failed or was not selected; main turns the gap into nan.
    std::map<Key, double> nsPerSample;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Repetitions also yield aggregate rows such as mean and median, which are skipped
            // here; zero iterations would make the division below meaningless.
            if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0) {
                continue;
            }
            const auto found = registered().find(run.run_name.function_name);
            if (found == registered().end()) continue;
            const auto [length, partition, variant] = found->second;
            // Samples per iteration, matching the block length chosen in runEngine and runSpeex.
            const int32_t samples = variant == Variant::Unpartitioned ? length : partition;
            // The accumulated time is in seconds over all iterations: 0.2 s for 10000 iterations
            // of 256 samples gives 78.1 ns per sample.
            const double ns =
                1e9 * run.cpu_accumulated_time / (static_cast<double>(run.iterations) * samples);
            // emplace leaves an existing entry alone, so a later repetition replaces it only when
            // it is faster.
            const auto [entry, added] = nsPerSample.emplace(found->second, ns);
            if (!added) entry->second = std::min(entry->second, ns);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Takes the library's own flags out of argv, including the filter that selects benchmarks, so
    // it has to precede the run.
    benchmark::Initialize(&argc, argv);
    registerAll();
    CollectingReporter reporter;
    // Returns after the selected benchmarks have finished, so nsPerSample is complete when the
    // table is printed.
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nns per sample (CPU time), white noise through a room of 3/4 N, mu 0.3\n");
    std::printf("(module: the module control on partitions of B, one constrained per block;\n");
    std::printf(" robust: at 48 kHz, filtering in blocks of B and adapting in whole blocks of\n");
    std::printf(" N; full: the module control with every partition\n");
    std::printf(" constrained each block; B = N: the module control unpartitioned; speex:\n");
    std::printf(" speex_echo_cancellation with frame B and filter length N, linear only)\n");
    std::printf("%7s %6s %9s %9s %9s %9s %9s %12s %12s %12s\n", "N", "B", "module", "robust",
                "full", "B = N", "speex", "module/speex", "robust/speex", "full/speex");
    double worst = 0.0;
    double worstRobust = 0.0;
    for (const Setting& s : kSettings) {
        const auto at = [&](Variant v) {
            const auto found = reporter.nsPerSample.find({s.length, s.partition, v});
            return found == reporter.nsPerSample.end() ? kNaN : found->second;
        };
        const double speex = at(Variant::Speex);
        const double ratio = at(Variant::Partitioned) / speex;
        const double robustRatio = at(Variant::Robust) / speex;
        // The argument order matters: std::max returns its first argument when the comparison with
        // nan is false, so a missing ratio leaves the worst one so far in place.
        worst = std::max(worst, ratio);
        worstRobust = std::max(worstRobust, robustRatio);
        std::printf("%7d %6d %9.1f %9.1f %9.1f %9.1f %9.1f %12.3f %12.3f %12.3f\n", s.length,
                    s.partition, at(Variant::Partitioned), at(Variant::Robust),
                    at(Variant::FullConstraint), at(Variant::Unpartitioned), speex, ratio,
                    robustRatio, at(Variant::FullConstraint) / speex);
    }
    std::printf("worst ratio to Speex: module control %.3f, robust control %.3f\n", worst,
                worstRobust);
    return 0;
}
