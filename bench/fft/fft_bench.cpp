// Times our forward and inverse transforms (in place and out of place) against FFTW (plans made
// with FFTW_MEASURE for the same size, direction and placement) and KissFFT (single precision,
// out of place) for orders 6 to 20, then prints the ratio of our time to FFTW's per order.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <kiss_fft.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dsp_memory.h"
#include "fft.h"

namespace {

constexpr int kFirstOrder = 6;
constexpr int kLastOrder = 20;
constexpr double kMinTime = 0.01;
// The machine is shared: each figure is the median of several short repetitions.
constexpr int kRepetitions = 3;
// Full FFTW_MEASURE planning of all 60 problems takes over a minute; from this order on each
// planning is capped so that the run stays short.
constexpr int kFirstCappedOrder = 16;
constexpr double kFftwPlanSeconds = 0.5;

enum class Variant { FwdInPlace, FwdOutOfPlace, InvInPlace, InvOutOfPlace };
const char* variantName(Variant v) {
    switch (v) {
        case Variant::FwdInPlace:
            return "fwd_inplace";
        case Variant::FwdOutOfPlace:
            return "fwd_outofplace";
        case Variant::InvInPlace:
            return "inv_inplace";
        default:
            return "inv_outofplace";
    }
}
bool isInverse(Variant v) {
    return v == Variant::InvInPlace || v == Variant::InvOutOfPlace;
}
bool isInPlace(Variant v) {
    return v == Variant::FwdInPlace || v == Variant::InvInPlace;
}

void fillRandom(double* data, size_t count) {
    std::mt19937 generator(17);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (size_t i = 0; i < count; ++i) data[i] = uniform(generator);
}

void benchOurs(benchmark::State& state, int order, Variant variant) {
    const size_t n = size_t{1} << order;
    FftSpec* spec = nullptr;
    // The engine's flag: forward unscaled, inverse divided by N.
    if (dspFftCreate(&spec, order, FFT_SCALE_INV, 0) != DSP_STATUS_OK) {
        state.SkipWithError("dspFftCreate failed");
        return;
    }
    int32_t workBytes = 0;
    dspFftWorkSize(spec, &workBytes);
    std::vector<uint8_t> work(static_cast<size_t>(workBytes) + 1);
    auto* src = static_cast<Complex64*>(dspMalloc(static_cast<int64_t>(n * sizeof(Complex64))));
    auto* dst = static_cast<Complex64*>(dspMalloc(static_cast<int64_t>(n * sizeof(Complex64))));
    fillRandom(&src->re, 2 * n);
    std::memcpy(dst, src, n * sizeof(Complex64));
    const bool inverse = isInverse(variant);
    const bool inPlace = isInPlace(variant);
    for (auto _ : state) {
        if (inPlace) {
            if (inverse) {
                dspFftInvInPlace(dst, spec, work.data());
            } else {
                dspFftFwdInPlace(dst, spec, work.data());
            }
        } else if (inverse) {
            dspFftInv(src, dst, spec, work.data());
        } else {
            dspFftFwd(src, dst, spec, work.data());
        }
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
    dspFree(src);
    dspFree(dst);
    dspFftFree(spec);
}

void benchFftw(benchmark::State& state, int order, Variant variant) {
    const int n = 1 << order;
    auto* in = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * size_t(n)));
    auto* out = isInPlace(variant)
                    ? in
                    : static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * size_t(n)));
    fftw_set_timelimit(order >= kFirstCappedOrder ? kFftwPlanSeconds : FFTW_NO_TIMELIMIT);
    fftw_plan plan = fftw_plan_dft_1d(n, in, out, isInverse(variant) ? FFTW_BACKWARD : FFTW_FORWARD,
                                      FFTW_MEASURE);
    // Planning overwrites the arrays; the data is filled afterwards.
    fillRandom(&in[0][0], 2 * size_t(n));
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    if (out != in) fftw_free(out);
    fftw_free(in);
}

void benchKiss(benchmark::State& state, int order, Variant variant) {
    const int n = 1 << order;
    kiss_fft_cfg cfg = kiss_fft_alloc(n, isInverse(variant) ? 1 : 0, nullptr, nullptr);
    std::vector<kiss_fft_cpx> in(static_cast<size_t>(n));
    std::vector<kiss_fft_cpx> out(static_cast<size_t>(n));
    std::mt19937 generator(17);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (auto& v : in) v = {uniform(generator), uniform(generator)};
    for (auto _ : state) {
        kiss_fft(cfg, in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    kiss_fft_free(cfg);
}

// Keeps the median real time per iteration of every benchmark, besides the console output.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" &&
                !run.error_occurred) {
                nanoseconds_[run.run_name.function_name] =
                    run.GetAdjustedRealTime() * multiplier(run.time_unit);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double get(const std::string& name) const {
        const auto it = nanoseconds_.find(name);
        return it == nanoseconds_.end() ? 0.0 : it->second;
    }

  private:
    static double multiplier(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kSecond:
                return 1e9;
            case benchmark::kMillisecond:
                return 1e6;
            case benchmark::kMicrosecond:
                return 1e3;
            default:
                return 1.0;
        }
    }
    std::map<std::string, double> nanoseconds_;
};

std::string name(const char* library, Variant variant, int order) {
    return std::string(library) + "/" + variantName(variant) + "/" + std::to_string(order);
}

}  // namespace

int main(int argc, char** argv) {
    const Variant variants[] = {Variant::FwdInPlace, Variant::FwdOutOfPlace, Variant::InvInPlace,
                                Variant::InvOutOfPlace};
    for (int order = kFirstOrder; order <= kLastOrder; ++order) {
        for (Variant v : variants) {
            benchmark::RegisterBenchmark(name("ours", v, order).c_str(), benchOurs, order, v)
                ->MinTime(kMinTime)
                ->Repetitions(kRepetitions)
                ->DisplayAggregatesOnly(true)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(name("fftw", v, order).c_str(), benchFftw, order, v)
                ->MinTime(kMinTime)
                ->Repetitions(kRepetitions)
                ->DisplayAggregatesOnly(true)
                ->Unit(benchmark::kMicrosecond);
        }
        for (Variant v : {Variant::FwdOutOfPlace, Variant::InvOutOfPlace}) {
            benchmark::RegisterBenchmark(name("kiss", v, order).c_str(), benchKiss, order, v)
                ->MinTime(kMinTime)
                ->Repetitions(kRepetitions)
                ->DisplayAggregatesOnly(true)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf(
        "\nMedian of %d runs, microseconds per transform; ratio = ours / FFTW (both f64).\n",
        kRepetitions);
    std::printf("FFTW: FFTW_MEASURE plans, each capped at %.1f s of planning from order %d on.\n",
                kFftwPlanSeconds, kFirstCappedOrder);
    std::printf("Ours with the engine's flag FFT_SCALE_INV: our inverse includes the 1/N pass.\n");
    std::printf("KissFFT is the single-precision (float) build, out of place.\n");
    std::printf(
        "r = ours / FFTW per variant (IP in place, OP out of place); k = the slowest of\n"
        "our four variants over KissFFT's time for the same direction.\n");
    std::printf("%5s %11s %11s %7s %7s %7s %7s %11s %11s %7s\n", "order", "ours fwdIP",
                "fftw fwdIP", "r fwdIP", "r fwdOP", "r invIP", "r invOP", "kiss fwd", "kiss inv",
                "k max");
    std::vector<double> forwardInPlaceRatios;
    for (int order = kFirstOrder; order <= kLastOrder; ++order) {
        double ratios[4] = {};
        double worstToKiss = 0.0;
        const double kissFwd = reporter.get(name("kiss", Variant::FwdOutOfPlace, order));
        const double kissInv = reporter.get(name("kiss", Variant::InvOutOfPlace, order));
        for (size_t i = 0; i < 4; ++i) {
            const double ours = reporter.get(name("ours", variants[i], order));
            const double fftw = reporter.get(name("fftw", variants[i], order));
            const double kiss = isInverse(variants[i]) ? kissInv : kissFwd;
            ratios[i] = fftw > 0.0 ? ours / fftw : 0.0;
            if (kiss > 0.0) worstToKiss = std::max(worstToKiss, ours / kiss);
        }
        forwardInPlaceRatios.push_back(ratios[0]);
        std::printf("%5d %11.3f %11.3f %7.3f %7.3f %7.3f %7.3f %11.3f %11.3f %7.3f\n", order,
                    reporter.get(name("ours", Variant::FwdInPlace, order)) / 1e3,
                    reporter.get(name("fftw", Variant::FwdInPlace, order)) / 1e3, ratios[0],
                    ratios[1], ratios[2], ratios[3], kissFwd / 1e3, kissInv / 1e3, worstToKiss);
    }
    std::vector<double> sorted = forwardInPlaceRatios;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
    std::printf("median ratio to FFTW: %.3f\n", median);
    return 0;
}
