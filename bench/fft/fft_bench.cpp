// Times our transforms against FFTW side by side in one run: the complex transform (forward and
// inverse, in place and out of place, orders 6 to 20) against fftw_plan_dft_1d, the real-input
// transforms (2^order real points, N + 1 bins) against fftw_plan_dft_r2c_1d/c2r_1d, and the
// complex transform against KissFFT (single precision, out of place). Prints the ratio of our
// time to FFTW's per order, the medians over orders 7 to 17, and the summary line.
//
// Timing: for every problem, batches of about 2 ms of back-to-back calls; ours and the peer's
// batches alternate, and each figure is the minimum over the repeats of a batch's mean time per
// call. In-place inputs are refilled before every batch. Denormals are flushed to zero for the
// whole run: repeated in-place calls make the values grow or shrink by sqrt(N) per call, and no
// side should be timed on denormal arithmetic.
//
// FFTW plans: FFTW_MEASURE with no time limit, from wisdom cached in the build tree. Problems
// without wisdom are planned fully as long as the planning budget of one run lasts, and the new
// wisdom is saved; the rest are planned with a time limit per plan, said in the table, and are
// planned fully by a later run.
#include <fftw3.h>
#include <kiss_fft.h>
#include <xmmintrin.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "dsp/dsp_memory.h"
#include "dsp/fft.h"
#include "dsp/fft_kernel_set.h"
#include "dsp/real_fft.h"

#ifndef QUENBAR_FFTW_WISDOM
#define QUENBAR_FFTW_WISDOM "fftw-wisdom.txt"
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFirstOrder = 6;
constexpr int kLastOrder = 20;
constexpr int kFirstMedianOrder = 7;
constexpr int kLastMedianOrder = 17;
constexpr double kBatchSeconds = 0.002;
constexpr int kRepeats = 7;
// Seconds of full planning one run may spend on problems without wisdom, and the time limit of
// every plan made after that.
constexpr double kFullPlanningBudget = 24.0;
constexpr double kCappedPlanSeconds = 0.05;

enum class Kind { Complex, Real };
enum Variant { FwdIP, FwdOP, InvIP, InvOP, kVariants };
const char* const kVariantNames[kVariants] = {"fwd in place", "fwd out of place", "inv in place",
                                              "inv out of place"};
bool isInverse(int v) {
    return v == InvIP || v == InvOP;
}
bool isInPlace(int v) {
    return v == FwdIP || v == InvIP;
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void fillRandom(double* data, size_t count, uint32_t seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (size_t i = 0; i < count; ++i) data[i] = uniform(generator);
}

// One side of a comparison: refill() restores the input, run() makes one call.
struct Side {
    std::function<void()> refill;
    std::function<void()> run;
};

double batchMean(const Side& side, int64_t calls) {
    side.refill();
    const Clock::time_point start = Clock::now();
    for (int64_t i = 0; i < calls; ++i) side.run();
    return seconds(Clock::now() - start) / static_cast<double>(calls);
}

int64_t callsPerBatch(const Side& side) {
    int64_t calls = 1;
    for (;;) {
        side.refill();
        const Clock::time_point start = Clock::now();
        for (int64_t i = 0; i < calls; ++i) side.run();
        const double t = seconds(Clock::now() - start);
        if (t >= kBatchSeconds / 4 || calls >= (int64_t{1} << 24)) {
            return std::max<int64_t>(1, static_cast<int64_t>(static_cast<double>(calls) *
                                                             kBatchSeconds / std::max(t, 1e-9)));
        }
        calls *= 4;
    }
}

// Minimum over the repeats of the batch means, the sides' batches taking turns.
std::vector<double> timeSides(const std::vector<const Side*>& sides) {
    std::vector<int64_t> calls;
    for (const Side* s : sides) calls.push_back(callsPerBatch(*s));
    std::vector<double> best(sides.size(), 1e30);
    for (int r = 0; r < kRepeats; ++r) {
        for (size_t i = 0; i < sides.size(); ++i) {
            best[i] = std::min(best[i], batchMean(*sides[i], calls[i]));
        }
    }
    return best;
}

// Planning of FFTW problems: from wisdom, fully within the run's budget, or capped.
class Planner {
  public:
    explicit Planner(double budget) : budget_(budget) {
        fftw_import_wisdom_from_filename(QUENBAR_FFTW_WISDOM);
    }
    double fullSeconds() const { return fullSeconds_; }
    int fromWisdom() const { return fromWisdom_; }
    int planned() const { return planned_; }
    int capped() const { return capped_; }

    // make(flags) creates the plan. Returns null when the full plan would exceed the budget and
    // capping is not allowed yet (first pass).
    fftw_plan plan(const std::function<fftw_plan(unsigned)>& make, bool allowCap, bool& full) {
        fftw_set_timelimit(FFTW_NO_TIMELIMIT);
        if (fftw_plan p = make(FFTW_MEASURE | FFTW_WISDOM_ONLY)) {
            ++fromWisdom_;
            full = true;
            return p;
        }
        // The problems come smallest first, and planning time grows faster than the size:
        // a full plan is started only when three times the last one still fits the budget.
        if (!exhausted_ && fullSeconds_ + 3.0 * lastFullSeconds_ > budget_) {
            exhausted_ = true;
        }
        if (!exhausted_) {
            const Clock::time_point start = Clock::now();
            fftw_plan p = make(FFTW_MEASURE);
            lastFullSeconds_ = seconds(Clock::now() - start);
            fullSeconds_ += lastFullSeconds_;
            ++planned_;
            full = true;
            return p;
        }
        if (!allowCap) return nullptr;
        fftw_set_timelimit(kCappedPlanSeconds);
        fftw_plan p = make(FFTW_MEASURE);
        fftw_set_timelimit(FFTW_NO_TIMELIMIT);
        ++capped_;
        full = false;
        return p;
    }

  private:
    bool exhausted_ = false;
    double budget_;
    double fullSeconds_ = 0.0;
    double lastFullSeconds_ = 0.0;
    int fromWisdom_ = 0;
    int planned_ = 0;
    int capped_ = 0;
};

// The buffers and plans of one problem (kind, order, variant) and its measured times.
struct Problem {
    Kind kind;
    int order;
    int variant;
    fftw_plan plan = nullptr;
    bool fullPlan = false;
    double ours = 0.0;
    double fftw = 0.0;
    double kiss = 0.0;
};

size_t complexCount(const Problem& p) {
    // Complex: N = 2^order points; real: N + 1 bins of 2^order real points.
    return p.kind == Kind::Complex ? size_t{1} << p.order : (size_t{1} << (p.order - 1)) + 1;
}

struct Buffers {
    std::vector<double> pristine;
    fftw_complex* in = nullptr;
    fftw_complex* out = nullptr;
    size_t doubles = 0;
    explicit Buffers(size_t complexValues) : doubles(2 * complexValues) {
        in = fftw_alloc_complex(complexValues);
        out = fftw_alloc_complex(complexValues);
        std::memset(in, 0, sizeof(fftw_complex) * complexValues);
        std::memset(out, 0, sizeof(fftw_complex) * complexValues);
        pristine.resize(doubles);
    }
    ~Buffers() {
        fftw_free(in);
        fftw_free(out);
    }
    Buffers(const Buffers&) = delete;
    Buffers& operator=(const Buffers&) = delete;
};

fftw_plan makeFftwPlan(const Problem& p, Buffers& b, unsigned flags) {
    const int n = 1 << p.order;
    fftw_complex* out = isInPlace(p.variant) ? b.in : b.out;
    if (p.kind == Kind::Complex) {
        return fftw_plan_dft_1d(n, b.in, out, isInverse(p.variant) ? FFTW_BACKWARD : FFTW_FORWARD,
                                flags);
    }
    if (isInverse(p.variant)) return fftw_plan_dft_c2r_1d(n, b.in, &out[0][0], flags);
    return fftw_plan_dft_r2c_1d(n, &b.in[0][0], out, flags);
}

// The input of a problem: random values, with bins 0 and N real for the inverse real transform
// (a signal's spectrum).
void fillInput(const Problem& p, Buffers& b) {
    fillRandom(b.pristine.data(), b.doubles, 17u + static_cast<uint32_t>(p.order));
    if (p.kind == Kind::Real) {
        if (isInverse(p.variant)) {
            b.pristine[1] = 0.0;
            b.pristine[b.doubles - 1] = 0.0;
        } else {
            // 2N real samples; the last Complex64 of an in-place buffer is output room.
            b.pristine[b.doubles - 2] = 0.0;
            b.pristine[b.doubles - 1] = 0.0;
        }
    }
}

// Plans and times one problem; false (nothing measured) when its full plan must wait for the
// capped pass.
bool measure(Problem& p, Planner& planner, bool allowCap) {
    const size_t count = complexCount(p);
    Buffers peer(count);
    p.plan = planner.plan([&](unsigned flags) { return makeFftwPlan(p, peer, flags); }, allowCap,
                          p.fullPlan);
    if (p.plan == nullptr) return false;
    Buffers ours(count);
    // Planning overwrites the arrays; the data is filled afterwards.
    fillInput(p, ours);
    fillInput(p, peer);
    const bool inPlace = isInPlace(p.variant);
    const bool inverse = isInverse(p.variant);

    // Ours, with the engine's flag: the inverse includes the 1/N (1/L) scaling.
    FftSpec* spec = nullptr;
    FftRealSpec* realSpec = nullptr;
    int32_t workBytes = 0;
    if (p.kind == Kind::Complex) {
        dspFftCreate(&spec, p.order, FFT_SCALE_INV, 0);
        dspFftWorkSize(spec, &workBytes);
    } else {
        dspFftRealCreate(&realSpec, p.order, FFT_SCALE_INV, 0);
        dspFftRealWorkSize(realSpec, &workBytes);
    }
    std::vector<uint8_t> work(static_cast<size_t>(workBytes) + 1);
    auto* src = reinterpret_cast<Complex64*>(ours.in);
    auto* dst = reinterpret_cast<Complex64*>(inPlace ? ours.in : ours.out);
    uint8_t* w = work.data();

    Side oursSide;
    oursSide.refill = [&ours] { std::memcpy(ours.in, ours.pristine.data(), 8 * ours.doubles); };
    if (p.kind == Kind::Complex) {
        if (inverse) {
            oursSide.run = [=] { dspFftInv(src, dst, spec, w); };
        } else {
            oursSide.run = [=] { dspFftFwd(src, dst, spec, w); };
        }
    } else if (inverse) {
        oursSide.run = [=] { dspFftRealInv(src, &dst->re, realSpec, w); };
    } else {
        oursSide.run = [=] { dspFftRealFwd(&src->re, dst, realSpec, w); };
    }

    Side peerSide;
    peerSide.refill = [&peer] { std::memcpy(peer.in, peer.pristine.data(), 8 * peer.doubles); };
    const fftw_plan plan = p.plan;
    peerSide.run = [plan] { fftw_execute(plan); };

    const std::vector<double> t = timeSides({&oursSide, &peerSide});
    p.ours = t[0];
    p.fftw = t[1];
    if (spec != nullptr) dspFftFree(spec);
    if (realSpec != nullptr) dspFftRealFree(realSpec);
    fftw_destroy_plan(p.plan);
    p.plan = nullptr;
    return true;
}

// KissFFT's out-of-place transform of the same order (single precision).
double measureKiss(int order, bool inverse) {
    const int n = 1 << order;
    kiss_fft_cfg cfg = kiss_fft_alloc(n, inverse ? 1 : 0, nullptr, nullptr);
    std::vector<kiss_fft_cpx> in(static_cast<size_t>(n));
    std::vector<kiss_fft_cpx> out(static_cast<size_t>(n));
    std::mt19937 generator(17);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (auto& v : in) v = {uniform(generator), uniform(generator)};
    Side side;
    side.refill = [] {};
    side.run = [&] { kiss_fft(cfg, in.data(), out.data()); };
    const double t = timeSides({&side})[0];
    kiss_fft_free(cfg);
    return t;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

double ratio(const Problem& p) {
    return p.fftw > 0.0 ? p.ours / p.fftw : 0.0;
}

void printTable(const char* title, const std::vector<Problem>& problems, Kind kind) {
    std::printf("\n%s\n", title);
    std::printf("%5s %11s %11s %8s %8s %8s %8s  %s\n", "order", "ours fwdOP", "fftw fwdOP",
                "r fwdIP", "r fwdOP", "r invIP", "r invOP", "FFTW plans");
    for (int order = kFirstOrder; order <= kLastOrder; ++order) {
        const Problem* row[kVariants] = {};
        for (const Problem& p : problems) {
            if (p.kind == kind && p.order == order) row[p.variant] = &p;
        }
        if (row[FwdIP] == nullptr) continue;
        bool allFull = true;
        for (const Problem* p : row) allFull = allFull && p->fullPlan;
        std::printf("%5d %11.3f %11.3f %8.3f %8.3f %8.3f %8.3f  %s\n", order,
                    row[FwdOP]->ours * 1e6, row[FwdOP]->fftw * 1e6, ratio(*row[FwdIP]),
                    ratio(*row[FwdOP]), ratio(*row[InvIP]), ratio(*row[InvOP]),
                    allFull ? "full" : "capped");
    }
}

std::vector<double> ratiosOver(const std::vector<Problem>& problems, Kind kind,
                               std::initializer_list<int> variants) {
    std::vector<double> r;
    for (const Problem& p : problems) {
        if (p.kind != kind || p.order < kFirstMedianOrder || p.order > kLastMedianOrder) continue;
        if (std::find(variants.begin(), variants.end(), p.variant) != variants.end()) {
            r.push_back(ratio(p));
        }
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    // --plan-all: plan every problem without wisdom fully, however long that takes.
    const bool planAll = argc > 1 && std::strcmp(argv[1], "--plan-all") == 0;
    const double fullBudget = planAll ? 1e30 : kFullPlanningBudget;
    // Flush denormals (see the top of the file).
    _mm_setcsr(_mm_getcsr() | 0x8040);
    const Clock::time_point start = Clock::now();

    std::vector<Problem> problems;
    for (Kind kind : {Kind::Complex, Kind::Real}) {
        for (int order = kFirstOrder; order <= kLastOrder; ++order) {
            for (int v = 0; v < kVariants; ++v) problems.push_back({kind, order, v});
        }
    }

    // The problems with wisdom or within the planning budget first, smallest first; the wisdom
    // of the full plans is saved before any capped plan is made.
    // Orders up to 17 (those of the medians) go before the larger ones.
    Planner planner(fullBudget);
    std::vector<Problem*> planOrder;
    for (Problem& p : problems) planOrder.push_back(&p);
    std::stable_sort(planOrder.begin(), planOrder.end(), [](const Problem* a, const Problem* b) {
        const auto key = [](const Problem* p) {
            return std::make_pair(p->order > kLastMedianOrder, p->order);
        };
        return key(a) < key(b);
    });
    std::vector<Problem*> deferred;
    for (Problem* p : planOrder) {
        if (!measure(*p, planner, false)) deferred.push_back(p);
    }
    if (planner.planned() > 0) fftw_export_wisdom_to_filename(QUENBAR_FFTW_WISDOM);
    for (Problem* p : deferred) measure(*p, planner, true);

    double kissFwd[kLastOrder + 1] = {};
    double kissInv[kLastOrder + 1] = {};
    for (int order = kFirstOrder; order <= kLastOrder; ++order) {
        kissFwd[order] = measureKiss(order, false);
        kissInv[order] = measureKiss(order, true);
    }

    std::printf(
        "Our kernel set: %s. Ours with the engine's flag FFT_SCALE_INV (the inverse "
        "includes the 1/N pass).\n",
        fftActiveKernels().name);
    std::printf(
        "Times: minimum over %d repeats of the mean of a batch of about %.0f ms; ours and "
        "FFTW alternate.\n",
        kRepeats, kBatchSeconds * 1e3);
    std::printf("FFTW: FFTW_MEASURE, no time limit on planning; wisdom in %s\n",
                QUENBAR_FFTW_WISDOM);
    std::printf("      %d plans from wisdom, %d planned fully in this run (%.1f s)",
                planner.fromWisdom(), planner.planned(), planner.fullSeconds());
    if (planner.capped() > 0) {
        std::printf(
            ", %d planned with a time limit of %.2f s per plan (the budget of one run is "
            "%.0f s of full planning;\n      a later run plans them fully; rows marked "
            "capped)",
            planner.capped(), kCappedPlanSeconds, fullBudget);
    }
    std::printf(".\n");
    std::printf(
        "r = ours / FFTW (IP in place, OP out of place); times in microseconds per call.\n");

    printTable("Complex transforms of 2^order points against fftw_plan_dft_1d:", problems,
               Kind::Complex);
    std::printf(
        "\nKissFFT (float, out of place), microseconds, and the slowest of our four "
        "variants over it:\n");
    std::printf("%5s %11s %11s %8s\n", "order", "kiss fwd", "kiss inv", "k max");
    for (int order = kFirstOrder; order <= kLastOrder; ++order) {
        double worst = 0.0;
        for (const Problem& p : problems) {
            if (p.kind != Kind::Complex || p.order != order) continue;
            const double k = isInverse(p.variant) ? kissInv[order] : kissFwd[order];
            if (k > 0.0) worst = std::max(worst, p.ours / k);
        }
        std::printf("%5d %11.3f %11.3f %8.3f\n", order, kissFwd[order] * 1e6, kissInv[order] * 1e6,
                    worst);
    }
    printTable(
        "Real-input transforms of 2^order real points (N + 1 bins) against "
        "fftw_plan_dft_r2c_1d (fwd) / c2r_1d (inv):",
        problems, Kind::Real);

    std::printf("\nMedians of ours / FFTW over orders %d-%d:\n", kFirstMedianOrder,
                kLastMedianOrder);
    for (Kind kind : {Kind::Complex, Kind::Real}) {
        const char* name = kind == Kind::Complex ? "complex" : "real";
        std::printf("%-8s in place:     fwd %.3f  inv %.3f  both %.3f\n", name,
                    median(ratiosOver(problems, kind, {FwdIP})),
                    median(ratiosOver(problems, kind, {InvIP})),
                    median(ratiosOver(problems, kind, {FwdIP, InvIP})));
        std::printf("%-8s out of place: fwd %.3f  inv %.3f  both %.3f\n", name,
                    median(ratiosOver(problems, kind, {FwdOP})),
                    median(ratiosOver(problems, kind, {InvOP})),
                    median(ratiosOver(problems, kind, {FwdOP, InvOP})));
    }
    std::printf("(the line below: complex transforms, all four variants, orders %d-%d)\n",
                kFirstMedianOrder, kLastMedianOrder);
    std::printf("median ratio to FFTW: %.3f\n",
                median(ratiosOver(problems, Kind::Complex, {FwdIP, FwdOP, InvIP, InvOP})));
    std::printf("(run time %.1f s)\n", seconds(Clock::now() - start));
    return 0;
}
