// The module against the filter's equations computed directly (up to N = 1024), and against the
// filter as it was on complex transforms (above, up to N = 2^20), over random runs of every
// sample type with delays, resets and the taps output on and off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "host/lib/sample_format.h"
#include "host/lib/seeded_random.h"
#include "tests/effect/complex_oracle_filter.h"
#include "tests/support/effect_harness.h"
#include "tests/support/reference_filter.h"

namespace {

struct Format {
    const char* name;
    int32_t flags;
    double amplitude;  // of the reference signal; integer types carry whole numbers
    bool integer;
};

const Format kFormats[] = {
    {"double64", FMT_VECTOR | FMT_DOUBLE64, 1.0, false},
    {"play buffer", FMT_PLAY_BUFFER, 1.0, false},
    {"float32", FMT_VECTOR | FMT_FLOAT32, 2.0, false},
    {"int32", FMT_VECTOR | FMT_INT32, 100000.0, true},
    {"int16", FMT_VECTOR | FMT_INT16, 1000.0, true},
    {"int8", FMT_VECTOR | FMT_INT8, 40.0, true},
};

// Samples as the host holds them, and the values they stand for.
struct HostBlock {
    std::vector<uint8_t> bytes;
    std::vector<double> values;
};

HostBlock toHost(const Format& format, const std::vector<double>& signal) {
    const qbhost::SampleFormat& type = *qbhost::sampleFormatOf(format.flags);
    HostBlock block{std::vector<uint8_t>(signal.size() * type.bytes), {}};
    for (size_t k = 0; k < signal.size(); ++k) {
        qbhost::storeSample(type, block.bytes.data(), k,
                            format.integer ? std::round(signal[k]) : signal[k]);
        block.values.push_back(qbhost::loadSample(type, block.bytes.data(), k));
    }
    return block;
}

double readHost(const Format& format, const std::vector<uint8_t>& bytes, size_t k) {
    return qbhost::loadSample(*qbhost::sampleFormatOf(format.flags), bytes.data(), k);
}

// The one tolerance of these comparisons: relative to the block's scale, the largest magnitude
// of its reference and desired samples (at least 1), and for the taps to the largest tap.
constexpr double kRelativeTolerance = 1e-12;

// The stored error agrees with the expected error once converted for the pin: within the
// tolerance on f64 pins, within one ulp more on f32 pins, and on integer pins either of the
// values the conversion's truncation gives at the ends of the tolerance (one unit apart where
// the value sits on a truncation boundary).
bool errorAgrees(const Format& format, double stored, double expected, double scale) {
    const double tolerance = kRelativeTolerance * scale;
    if (format.integer) {
        return stored >= std::trunc(expected - tolerance) &&
               stored <= std::trunc(expected + tolerance);
    }
    if (format.flags & FMT_FLOAT32) {
        const float rounded = static_cast<float>(expected);
        const double ulp = std::nextafter(std::fabs(rounded), INFINITY) - std::fabs(rounded);
        return std::fabs(stored - expected) <= ulp + tolerance;
    }
    return std::fabs(stored - expected) <= tolerance;
}

// Counts the samples that disagree and names the first, so that a long block fails with one
// message.
struct Disagreements {
    size_t count = 0;
    size_t first = 0;
    double stored = 0.0, expected = 0.0;
    void note(bool agrees, size_t j, double storedValue, double expectedValue) {
        if (agrees) return;
        if (count++ == 0) {
            first = j;
            stored = storedValue;
            expected = expectedValue;
        }
    }
};

void expectNone(const Disagreements& d, const char* what) {
    EXPECT_EQ(d.count, 0u) << what << ": first at " << d.first << ", " << d.stored << " instead of "
                           << d.expected;
}

// What a model gives for one block: its error and its taps after the block.
struct Expected {
    std::vector<double> error, taps;
};

struct RunCase {
    const Format* format;
    int32_t n;
    int32_t delay;
    bool taps;
    int blocks;
    std::vector<int> resets;  // blocks (from 0) the host asks to reset
};

// Random runs of the case's format through the module, block by block beside the model:
// the reference signal, and the desired signal made from it by an unknown short filter plus
// noise. model(x, d, reset) is the model's block for the values the host's samples stand for.
template <typename Model>
void runAgainst(const RunCase& run, qbhost::SeededRandom& random, double mu, Model&& model) {
    const Format& format = *run.format;
    SCOPED_TRACE(std::string(format.name) + " N=" + std::to_string(run.n) +
                 " delay=" + std::to_string(run.delay) + (run.taps ? " taps" : " no taps"));
    const auto unit = [](qbhost::SeededRandom& r) { return r.uniform(-1.0, 1.0); };
    const size_t n = static_cast<size_t>(run.n);
    std::vector<double> unknown(std::min<size_t>(n, 5));
    for (double& c : unknown) c = 0.5 * unit(random);

    EffectHarness engine(format.flags, run.n);
    engine.setMu(mu);
    engine.setDelay(run.delay);
    engine.setTapsOutput(run.taps);
    engine.start();

    std::vector<double> previous(unknown.size(), 0.0);  // the latest reference samples, newest last
    for (int b = 0; b < run.blocks; ++b) {
        SCOPED_TRACE("block " + std::to_string(b + 1));
        std::vector<double> x(n), d(n);
        for (double& v : x) v = format.amplitude * unit(random);
        for (size_t j = 0; j < n; ++j) {
            std::rotate(previous.begin(), previous.begin() + 1, previous.end());
            previous.back() = x[j];
            double y = 0.05 * format.amplitude * unit(random);
            for (size_t m = 0; m < unknown.size(); ++m) {
                y += unknown[m] * previous[previous.size() - 1 - m];
            }
            d[j] = y;
        }
        const HostBlock xHost = toHost(format, x);
        const HostBlock dHost = toHost(format, d);

        const bool reset = std::find(run.resets.begin(), run.resets.end(), b) != run.resets.end();
        if (reset) engine.requestReset();
        // Outputs prefilled with a mark that no written zero can be mistaken for.
        std::vector<uint8_t> error =
            toHost(format, std::vector<double>(n, EffectHarness::kUnwritten)).bytes;
        std::vector<double> taps(n, EffectHarness::kUnwritten);
        engine.process(xHost.bytes.data(), dHost.bytes.data(), error.data(), taps.data());
        const Expected expected = model(xHost.values, dHost.values, reset);

        double scale = 1.0;
        for (double v : dHost.values) scale = std::max(scale, std::fabs(v));
        for (double v : xHost.values) scale = std::max(scale, std::fabs(v));
        double tapScale = 1.0;
        for (double t : expected.taps) tapScale = std::max(tapScale, std::fabs(t));
        Disagreements errors, tapErrors;
        for (size_t j = 0; j < n; ++j) {
            const double stored = readHost(format, error, j);
            errors.note(errorAgrees(format, stored, expected.error[j], scale), j, stored,
                        expected.error[j]);
            const double tapExpected = run.taps ? expected.taps[j] : EffectHarness::kUnwritten;
            const double tolerance = run.taps ? kRelativeTolerance * tapScale : 0.0;
            tapErrors.note(std::fabs(taps[j] - tapExpected) <= tolerance, j, taps[j], tapExpected);
        }
        expectNone(errors, "error");
        expectNone(tapErrors, "taps");
    }
    engine.stop();
}

TEST(ReferenceModel, AgreesOverRandomRunsWithResets) {
    qbhost::SeededRandom random(20261231);
    struct Shape {
        int32_t n;
        int32_t delay;
        int blocks;
        std::vector<int> resets;
    };
    const Shape shapes[] = {{1, 0, 14, {5, 9}},  {2, 1, 14, {5, 9}},   {4, 0, 14, {5, 9}},
                            {8, 3, 14, {5, 9}},  {16, -2, 14, {5, 9}}, {64, 0, 14, {5, 9}},
                            {32, 2, 14, {5, 9}}, {256, 1, 6, {4}},     {1024, 0, 3, {1}}};
    bool taps = true;
    for (const Format& format : kFormats) {
        for (const Shape& shape : shapes) {
            const double mu = random.uniform(0.05, 0.8);
            // The taps output on and off in turn, each setting on every format and length.
            taps = !taps;
            const RunCase run{&format, shape.n, shape.delay, taps, shape.blocks, shape.resets};
            ReferenceFilter reference(shape.n, mu, shape.delay);
            runAgainst(run, random, mu,
                       [&](const std::vector<double>& x, const std::vector<double>& d, bool reset) {
                           const ReferenceFilter::Block block =
                               reset ? reference.resetBlock() : reference.process(x, d);
                           return Expected{block.error, block.taps};
                       });
        }
    }
}

TEST(ComplexOracle, AgreesAboveTheReferenceModelsLengths) {
    qbhost::SeededRandom random(20270101);
    const Format& f64 = kFormats[0];
    const Format& playBuffer = kFormats[1];
    const Format& f32 = kFormats[2];
    const Format& i32 = kFormats[3];
    const Format& i16 = kFormats[4];
    const Format& i8 = kFormats[5];
    const RunCase runs[] = {
        {&f64, 2048, 0, true, 5, {2}},
        {&i8, 2048, 1, false, 4, {}},
        {&f32, 4096, -1, true, 3, {1}},
        {&i16, 8192, 2, true, 5, {3}},
        {&i32, 16384, 0, false, 3, {}},
        {&playBuffer, 65536, 1, true, 4, {2}},
        {&i16, 65536, 0, true, 3, {}},
        {&f32, 262144, 0, false, 2, {}},
        {&f64, int32_t{1} << 20, 0, true, 3, {}},
        {&i32, int32_t{1} << 20, 1, true, 2, {}},
    };
    for (const RunCase& run : runs) {
        const double mu = random.uniform(0.05, 0.8);
        ComplexOracleFilter oracle;
        ASSERT_TRUE(oracle.start(run.n, mu, run.delay));
        const size_t n = static_cast<size_t>(run.n);
        runAgainst(run, random, mu,
                   [&](const std::vector<double>& x, const std::vector<double>& d, bool reset) {
                       Expected expected{std::vector<double>(n), std::vector<double>(n)};
                       if (reset) oracle.requestReset();
                       oracle.process(x.data(), d.data(), expected.error.data(),
                                      expected.taps.data());
                       return expected;
                   });
        EXPECT_EQ(oracle.selfResets(), 0u);
    }
}

}  // namespace
