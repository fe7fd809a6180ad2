// Every sample type on the pins: how blocks enter the filter and how the error leaves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "host/lib/sample_format.h"
#include "host/lib/seeded_random.h"
#include "tests/support/effect_harness.h"
#include "tests/support/reference_filter.h"

namespace {

// A block of four samples of one type, with the values it must enter the filter as.
struct InputCase {
    const char* name;
    int32_t flags;
    std::vector<uint8_t> x, d;  // host blocks
    std::vector<double> xValues, dValues;
};

template <typename T>
InputCase inputCase(const char* name, int32_t flags, std::vector<T> x, std::vector<T> d) {
    InputCase c{name, flags, bytesOf(x), bytesOf(d), {}, {}};
    for (T v : x) c.xValues.push_back(static_cast<double>(v));
    for (T v : d) c.dValues.push_back(static_cast<double>(v));
    return c;
}

std::vector<InputCase> inputCases() {
    return {
        inputCase<int16_t>("int16", FMT_VECTOR | FMT_INT16, {1, -2, 32767, -32768},
                           {3, -4, 5, 100}),
        // 0xFF, 0x7F, 0x80, 0x02 as bytes: sign-extended.
        inputCase<int8_t>("int8", FMT_VECTOR | FMT_INT8,
                          {static_cast<int8_t>(0xFF), 0x7F, static_cast<int8_t>(0x80), 2},
                          {-1, 1, static_cast<int8_t>(0x81), 5}),
        inputCase<int32_t>("int32", FMT_VECTOR | FMT_INT32, {1, -2, 2147483647, -2147483647 - 1},
                           {7, -7, 1000000, -3}),
        inputCase<float>("float32", FMT_VECTOR | FMT_FLOAT32, {0.1f, -2.5f, 3.0e38f, 1e-40f},
                         {0.3f, -0.7f, 1.5f, 2.0e30f}),
        inputCase<double>("double64", FMT_VECTOR | FMT_DOUBLE64, {0.1, -2.5, 1e100, 5e-324},
                          {0.3, -0.7, 1.5, 2.0e30}),
        inputCase<double>("play buffer", FMT_PLAY_BUFFER, {0.1, -2.5, 7.0, -1e-3},
                          {0.3, -0.7, 1.5, 2.0}),
    };
}

TEST(SampleFormats, EveryTypeEntersAtItsValueAndTheTapsLeaveAsDoubles) {
    constexpr int32_t n = 4;
    constexpr double mu = 0.3;
    for (const InputCase& c : inputCases()) {
        SCOPED_TRACE(c.name);
        EffectHarness engine(c.flags, n);
        engine.setMu(mu);
        engine.setDelay(0);
        engine.setTapsOutput(true);
        engine.start();

        std::vector<uint8_t> error(c.d.size(), 0xAB);
        std::vector<double> taps(n + 1, -7.0);  // one value more, which must stay as it is
        engine.process(c.x.data(), c.d.data(), error.data(), taps.data());
        engine.stop();

        // The first block filters with zero weights: the error is the desired block, returned
        // in the pins' own type.
        EXPECT_EQ(error, c.d);
        ReferenceFilter reference(n, mu, 0);
        const auto expected = reference.process(c.xValues, c.dValues);
        double largest = 0.0;
        for (double t : expected.taps) largest = std::max(largest, std::fabs(t));
        for (int32_t m = 0; m < n; ++m) {
            EXPECT_NEAR(taps[m], expected.taps[m], 1e-9 * largest) << "tap " << m;
        }
        EXPECT_EQ(taps[n], -7.0);
    }
}

// A one-tap filter (N = 1) whose first block (x = 1, d = 1) makes its tap mu / 0.92, so that
// the second block's error is d2 - tap * x2: a chosen value in front of the output conversion.
struct OutputCase {
    const char* name;
    int32_t flags;
    double tap;
    double x2, d2;
    double stored;  // what the error pin must hold, read back as a double
};

double storedValue(int32_t flags, const std::vector<uint8_t>& bytes) {
    return qbhost::loadSample(*qbhost::sampleFormatOf(flags), bytes.data(), 0);
}

// One sample of the pins' type holding value, stored by the host's rule.
std::vector<uint8_t> sampleBytes(int32_t flags, double value) {
    std::vector<uint8_t> bytes(qbhost::sampleBytes(flags));
    qbhost::storeSample(*qbhost::sampleFormatOf(flags), bytes.data(), 0, value);
    return bytes;
}

TEST(SampleFormats, TheHostStoresIntegersRoundedAndHeldWithNaNAsZero) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        int32_t flags;
        double value;
        double stored;
    } cases[] = {
        {"int16 2.5", FMT_VECTOR | FMT_INT16, 2.5, 2},  // to the even neighbour
        {"int16 -2.6", FMT_VECTOR | FMT_INT16, -2.6, -3},
        {"int16 1e10", FMT_VECTOR | FMT_INT16, 1e10, 32767},
        {"int16 -inf", FMT_VECTOR | FMT_INT16, -inf, -32768},
        {"int16 NaN", FMT_VECTOR | FMT_INT16, nan, 0},
        {"int16 -NaN", FMT_VECTOR | FMT_INT16, -nan, 0},
        {"int8 200", FMT_VECTOR | FMT_INT8, 200, 127},
        {"int8 NaN", FMT_VECTOR | FMT_INT8, nan, 0},
        {"int32 inf", FMT_VECTOR | FMT_INT32, inf, 2147483647.0},
        {"int32 -1e300", FMT_VECTOR | FMT_INT32, -1e300, -2147483648.0},
        {"int32 NaN", FMT_VECTOR | FMT_INT32, nan, 0},
        {"float32 1.25", FMT_VECTOR | FMT_FLOAT32, 1.25, 1.25},
        {"double64 inf", FMT_VECTOR | FMT_DOUBLE64, inf, inf},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(storedValue(c.flags, sampleBytes(c.flags, c.value)), c.stored) << c.name;
    }
    // Floating types keep a NaN.
    for (const int32_t flags : {FMT_VECTOR | FMT_FLOAT32, FMT_VECTOR | FMT_DOUBLE64}) {
        EXPECT_TRUE(std::isnan(storedValue(flags, sampleBytes(flags, nan)))) << flags;
    }
}

TEST(SampleFormats, ErrorLeavesTruncatedOnIntegerPinsAndRoundedOnFloatPins) {
    const std::vector<OutputCase> cases = {
        {"int16 2.9", FMT_VECTOR | FMT_INT16, 0.1, 1, 3, 2},
        {"int16 -2.9", FMT_VECTOR | FMT_INT16, 0.1, -1, -3, -2},
        {"int32 2.9", FMT_VECTOR | FMT_INT32, 0.1, 1, 3, 2},
        {"int32 -2.9", FMT_VECTOR | FMT_INT32, 0.1, -1, -3, -2},
        {"int8 2.9", FMT_VECTOR | FMT_INT8, 0.1, 1, 3, 2},
        {"int8 -2.9", FMT_VECTOR | FMT_INT8, 0.1, -1, -3, -2},
        {"float32 2.9", FMT_VECTOR | FMT_FLOAT32, 0.1, 1, 3, 2.9f},
        {"float32 -2.9", FMT_VECTOR | FMT_FLOAT32, 0.1, -1, -3, -2.9f},
        // 32767 + 32768 * tap = 40000.4: the low 16 bits of 40000.
        {"int16 40000.4", FMT_VECTOR | FMT_INT16, 7233.4 / 32768, -32768, 32767, -25536},
        // 127 + 128 * tap = 200.9: the low 8 bits of 200.
        {"int8 200.9", FMT_VECTOR | FMT_INT8, 73.9 / 128, -128, 127, -56},
        // Beyond the 32-bit range the value saturates before its low bits are kept.
        {"int32 above the range", FMT_VECTOR | FMT_INT32, 0.5, -2147483648.0, 2147483647.0,
         2147483647.0},
        {"int32 below the range", FMT_VECTOR | FMT_INT32, 0.5, 2147483647.0, -2147483648.0,
         -2147483648.0},
        // A tap of 1e6 (a step size far outside 0..1) makes an error 1e6 times the largest
        // desired sample: a runaway, so the block passes its desired sample through.
        {"int16 runaway", FMT_VECTOR | FMT_INT16, 1e6, -32768, 32767, 32767},
    };
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.name);
        EffectHarness engine(c.flags, 1);
        engine.setMu(c.tap * (0.92 + 1e-11));
        engine.setDelay(0);
        engine.setTapsOutput(true);
        engine.start();

        const auto one = sampleBytes(c.flags, 1.0);
        std::vector<uint8_t> error(qbhost::sampleBytes(c.flags));
        double tap = 0.0;
        engine.process(one.data(), one.data(), error.data(), &tap);
        EXPECT_NEAR(tap, c.tap, 1e-12 * std::max(1.0, c.tap));  // f64, whatever the pins' type

        const auto x2 = sampleBytes(c.flags, c.x2);
        const auto d2 = sampleBytes(c.flags, c.d2);
        engine.process(x2.data(), d2.data(), error.data(), &tap);
        EXPECT_EQ(storedValue(c.flags, error), c.stored);
        engine.stop();
    }
}

TEST(SampleFormats, DoublePinsKeepTheErrorAsItIs) {
    for (int32_t flags : {FMT_VECTOR | FMT_DOUBLE64, FMT_PLAY_BUFFER}) {
        EffectHarness engine(flags, 1);
        engine.setMu(0.1 * (0.92 + 1e-11));
        engine.setDelay(0);
        engine.start();
        engine.run({1.0}, {1.0});
        EXPECT_NEAR(engine.run({1.0}, {3.0}).error[0], 2.9, 1e-12);
        engine.stop();
    }
}

// Where the host's f64 blocks lie does not change what the filter computes: blocks apart (which
// the filter reads and writes as they are), blocks not aligned for double (which go through the
// run's copies), the error written over one of the input blocks, and the taps block over the
// error block (which then holds the error, written last as before).
TEST(SampleFormats, DoubleBlocksGiveTheSameStreamWhereverTheyLie) {
    constexpr int32_t n = 16;
    constexpr int kBlocks = 40;
    enum class Layout { Apart, Unaligned, ErrorOverDesired, ErrorOverReference, TapsOverError };
    const struct {
        const char* name;
        Layout layout;
    } layouts[] = {{"apart", Layout::Apart},
                   {"not aligned for double", Layout::Unaligned},
                   {"error over the desired block", Layout::ErrorOverDesired},
                   {"error over the reference block", Layout::ErrorOverReference},
                   {"taps over the error block", Layout::TapsOverError}};

    // White noise and its echo through three taps, block by block.
    qbhost::SeededRandom random(5);
    std::vector<std::vector<double>> xs(kBlocks), ds(kBlocks);
    double previous[2] = {0.0, 0.0};
    for (int b = 0; b < kBlocks; ++b) {
        for (int32_t k = 0; k < n; ++k) {
            const double x = random.uniform(-1.0, 1.0);
            xs[b].push_back(x);
            ds[b].push_back(0.5 * x - 0.3 * previous[0] + 0.1 * previous[1] +
                            1e-3 * random.uniform(-1.0, 1.0));
            previous[1] = previous[0];
            previous[0] = x;
        }
    }

    for (int32_t flags : {FMT_VECTOR | FMT_DOUBLE64, FMT_PLAY_BUFFER}) {
        std::vector<std::vector<double>> expectedError, expectedTaps;
        for (const auto& c : layouts) {
            SCOPED_TRACE(c.name);
            EffectHarness engine(flags, n);
            engine.setMu(0.3);
            engine.setDelay(0);
            engine.setTapsOutput(true);
            engine.start();
            for (int b = 0; b < kBlocks; ++b) {
                std::vector<double> x = xs[b], d = ds[b], error(n, 0.0), taps(n, 0.0);
                std::vector<double> result(n), resultTaps(n);
                if (c.layout == Layout::Unaligned) {
                    // Four blocks one byte past a double's alignment.
                    std::vector<uint8_t> bytes(4 * n * sizeof(double) + 1);
                    uint8_t* at[4];
                    for (int i = 0; i < 4; ++i) at[i] = bytes.data() + 1 + i * n * sizeof(double);
                    std::memcpy(at[0], x.data(), n * sizeof(double));
                    std::memcpy(at[1], d.data(), n * sizeof(double));
                    engine.process(at[0], at[1], at[2], at[3]);
                    std::memcpy(result.data(), at[2], n * sizeof(double));
                    std::memcpy(resultTaps.data(), at[3], n * sizeof(double));
                } else if (c.layout == Layout::ErrorOverDesired) {
                    engine.process(x.data(), d.data(), d.data(), taps.data());
                    result = d;
                    resultTaps = taps;
                } else if (c.layout == Layout::ErrorOverReference) {
                    engine.process(x.data(), d.data(), x.data(), taps.data());
                    result = x;
                    resultTaps = taps;
                } else if (c.layout == Layout::TapsOverError) {
                    engine.process(x.data(), d.data(), error.data(), error.data());
                    result = error;
                } else {
                    engine.process(x.data(), d.data(), error.data(), taps.data());
                    result = error;
                    resultTaps = taps;
                }
                if (c.layout == Layout::Apart) {
                    expectedError.push_back(result);
                    expectedTaps.push_back(resultTaps);
                    continue;
                }
                EXPECT_EQ(result, expectedError[b]) << "block " << b;
                if (c.layout != Layout::TapsOverError) {
                    EXPECT_EQ(resultTaps, expectedTaps[b]) << "block " << b;
                }
            }
            engine.stop();
        }
        // The filter adapted: the last error is well below the first.
        double first = 0.0, last = 0.0;
        for (int32_t k = 0; k < n; ++k) {
            first += expectedError.front()[k] * expectedError.front()[k];
            last += expectedError.back()[k] * expectedError.back()[k];
        }
        EXPECT_LT(last, 0.1 * first);
    }
}

}  // namespace
