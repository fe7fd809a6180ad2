// The module against the filter's equations computed directly, over random runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine_harness.h"
#include "reference_filter.h"

namespace {

struct Format {
    const char* name;
    // The type bits in here choose the C++ type in toHost and readHost; a format with none of the
    // int8, int16, int32 or float32 bits is handled as double.
    int32_t flags;
    // Must equal the size of the type that flags selects: it sizes the buffer and spaces the
    // samples, while the copies use the size of the type itself.
    size_t sampleBytes;
    double amplitude;  // of the reference signal; integer types carry whole numbers
    bool integer;
};

// The int8 amplitude leaves room for the desired signal: five coefficients of at most 0.5 plus 5
// percent noise give at most 40 * 2.55 = 102, which is below the clamp at 127.
const Format kFormats[] = {
    {"double64", FMT_VECTOR | FMT_DOUBLE64, 8, 1.0, false},
    {"play buffer", FMT_PLAY_BUFFER, 8, 1.0, false},
    {"float32", FMT_VECTOR | FMT_FLOAT32, 4, 2.0, false},
    {"int32", FMT_VECTOR | FMT_INT32, 4, 100000.0, true},
    {"int16", FMT_VECTOR | FMT_INT16, 2, 1000.0, true},
    {"int8", FMT_VECTOR | FMT_INT8, 1, 40.0, true},
};

// Samples as the host holds them, and the values they stand for.
struct HostBlock {
    std::vector<uint8_t> bytes;
    // What the bytes really hold, widened back to double. The reference filter is fed these, so
    // rounding the inputs to the pin's type does not count as a disagreement: 12.7 sent as int16
    // is 13 on both sides.
    std::vector<double> values;
};

HostBlock toHost(const Format& format, const std::vector<double>& signal) {
    HostBlock block{std::vector<uint8_t>(signal.size() * format.sampleBytes), {}};
    for (size_t k = 0; k < signal.size(); ++k) {
        uint8_t* at = block.bytes.data() + k * format.sampleBytes;
        const double v = format.integer ? std::round(signal[k]) : signal[k];
        // The argument's type decides how many bytes are written and how the value is rounded, so
        // each branch below only has to cast.
        const auto put = [&](auto sample) {
            std::memcpy(at, &sample, sizeof sample);
            block.values.push_back(static_cast<double>(sample));
        };
        if (format.flags & FMT_INT8)
            put(static_cast<int8_t>(std::clamp(v, -128.0, 127.0)));
        else if (format.flags & FMT_INT16)
            put(static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0)));
        else if (format.flags & FMT_INT32)
            put(static_cast<int32_t>(v));
        else if (format.flags & FMT_FLOAT32)
            put(static_cast<float>(v));
        else
            put(v);
    }
    return block;
}

double readHost(const Format& format, const std::vector<uint8_t>& bytes, size_t k) {
    const uint8_t* at = bytes.data() + k * format.sampleBytes;
    // The argument is just a typed zero that selects the type; memcpy overwrites it, which also
    // avoids reading the byte buffer through a pointer of another type.
    const auto get = [&](auto sample) {
        std::memcpy(&sample, at, sizeof sample);
        return static_cast<double>(sample);
    };
    if (format.flags & FMT_INT8) return get(int8_t{});
    if (format.flags & FMT_INT16) return get(int16_t{});
    if (format.flags & FMT_INT32) return get(int32_t{});
    if (format.flags & FMT_FLOAT32) return get(float{});
    return get(double{});
}

// The stored error agrees with the reference's error once converted for the pin. Near a
// conversion boundary either neighbour is accepted.
void expectErrorAgrees(const Format& format, double stored, double reference, double scale) {
    const double tolerance = 1e-9 * scale;
    if (format.integer) {
        // Conversion to an integer is expected to drop the fraction. With a reference of
        // 2.99999999 and a tolerance of 1e-7 the bounds are 2 and 3, so both pass; with 2.5 only 2
        // does.
        EXPECT_GE(stored, std::trunc(reference - tolerance));
        EXPECT_LE(stored, std::trunc(reference + tolerance));
    } else if (format.flags & FMT_FLOAT32) {
        // About one float spacing relative to the value; the added tolerance takes over where the
        // reference is near zero.
        const double ulp = std::fabs(reference) * 1.2e-7;
        EXPECT_NEAR(stored, reference, ulp + tolerance);
    } else {
        EXPECT_NEAR(stored, reference, tolerance);
    }
}

struct RunCase {
    int32_t n;
    int32_t delay;
};

TEST(ReferenceModel, AgreesOverRandomRunsWithResets) {
    // One fixed-seed generator serves all cases in turn, so adding or reordering a format or run
    // changes the random data of every case after it.
    std::mt19937 random(20261231);
    const RunCase runs[] = {{1, 0}, {2, 1}, {4, 0}, {8, 3}, {16, -2}, {64, 0}, {32, 2}};
    constexpr int kBlocks = 14;
    for (const Format& format : kFormats) {
        for (const RunCase& run : runs) {
            SCOPED_TRACE(std::string(format.name) + " N=" + std::to_string(run.n) +
                         " delay=" + std::to_string(run.delay));
            std::uniform_real_distribution<double> unit(-1.0, 1.0);
            const double mu = std::uniform_real_distribution<double>(0.05, 0.8)(random);
            const size_t n = static_cast<size_t>(run.n);

            // The desired signal: the reference through an unknown short filter, plus noise.
            std::vector<double> unknown(std::min<size_t>(n, 5));
            // The path has at most n coefficients, so one block's worth of taps can span it; N = 1
            // gets a single coefficient.
            for (double& c : unknown) c = 0.5 * unit(random);

            EngineHarness engine(format.flags, run.n);
            engine.setMu(mu);
            engine.setDelay(run.delay);
            engine.setTapsOutput(true);
            engine.start();
            ReferenceFilter reference(run.n, mu, run.delay);

            // Sliding window of the reference signal, newest sample last. It outlives the block
            // loop, so the first desired samples of a block still depend on the end of the block
            // before, and a reset does not clear it.
            std::vector<double> previous(n + unknown.size(), 0.0);
            for (int b = 0; b < kBlocks; ++b) {
                SCOPED_TRACE("block " + std::to_string(b + 1));
                std::vector<double> x(n), d(n);
                for (double& v : x) v = format.amplitude * unit(random);
                for (size_t j = 0; j < n; ++j) {
                    previous.erase(previous.begin());
                    previous.push_back(x[j]);
                    double y = 0.05 * format.amplitude * unit(random);
                    for (size_t m = 0; m < unknown.size(); ++m) {
                        // m = 0 takes the sample just pushed, m = 1 the one before it.
                        y += unknown[m] * previous[previous.size() - 1 - m];
                    }
                    d[j] = y;
                }
                const HostBlock xHost = toHost(format, x);
                const HostBlock dHost = toHost(format, d);

                // The sixth and tenth blocks reset, which leaves five blocks before the first
                // reset, three between and four after, so adaptation from a cleared state is
                // compared as well.
                const bool reset = b == 5 || b == 9;
                // Requested before process so that this same block is the reset block, matching
                // resetBlock below, which takes no signals.
                if (reset) engine.requestReset();
                // Outputs prefilled with a mark that no written zero can be mistaken for.
                std::vector<uint8_t> error =
                    toHost(format, std::vector<double>(n, EngineHarness::kUnwritten)).bytes;
                // Taps are doubles whatever the format, so they need no conversion when read back.
                std::vector<double> taps(n, EngineHarness::kUnwritten);
                engine.process(xHost.bytes.data(), dHost.bytes.data(), error.data(), taps.data());
                const auto expected =
                    reset ? reference.resetBlock() : reference.process(xHost.values, dHost.values);

                // Tolerances follow the largest input of the block but never drop below those for
                // a scale of 1: an int16 block peaking at 1000 allows 1e-6. Taps get a scale of
                // their own because their size does not follow the signal's.
                double scale = 1.0;
                for (double v : dHost.values) scale = std::max(scale, std::fabs(v));
                for (double v : xHost.values) scale = std::max(scale, std::fabs(v));
                double tapScale = 1.0;
                for (double t : expected.taps) tapScale = std::max(tapScale, std::fabs(t));
                for (size_t j = 0; j < n; ++j) {
                    expectErrorAgrees(format, readHost(format, error, j), expected.error[j], scale);
                    EXPECT_NEAR(taps[j], expected.taps[j], 1e-9 * tapScale) << "tap " << j;
                }
            }
            engine.stop();
        }
    }
}

}  // namespace
