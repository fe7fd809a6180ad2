// The streaming adapter: the same error stream for every way of cutting the input into blocks,
// the filter's own blocks delayed by N, in-place use, restart and reset, and no allocation
// while samples stream.
#include "plugins/common/streaming_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "dsp/dsp_memory.h"
#include "engine/adaptive_filter.h"
#include "host/lib/echo_scene_builder.h"
#include "host/lib/seeded_random.h"
#include "tests/support/heap_counter.h"

namespace {

constexpr int32_t kN = 256;
constexpr size_t kFrames = 20 * kN + 77;  // not a whole number of blocks

struct Recording {
    std::vector<double> x, d;
};

// White noise at the far end, its echo through a short decaying path plus a little noise.
Recording echoRecording(size_t frames, unsigned seed = 7) {
    qbhost::SeededRandom random(seed);
    const std::vector<double> path =
        qbhost::roomResponse({.decaySamples = 120, .direct = 0.5, .tail = 0.5}, random);
    Recording r{qbhost::whiteNoise(random, frames, 0.1), {}};
    r.d = qbhost::microphone(qbhost::convolve(r.x, path), {},
                             qbhost::whiteNoise(random, frames, 1e-4), false);
    return r;
}

// The error stream with the input cut into pieces of the given sizes (cycled).
std::vector<double> streamed(const Recording& r, const std::vector<size_t>& sizes,
                             int32_t delay = 0) {
    StreamingFilter filter;
    EXPECT_TRUE(filter.allocate(kN, 0.3, delay));
    std::vector<double> error(r.x.size());
    size_t done = 0;
    for (size_t i = 0; done < r.x.size(); ++i) {
        const size_t count = std::min(sizes[i % sizes.size()], r.x.size() - done);
        filter.process(r.x.data() + done, r.d.data() + done, error.data() + done, count);
        done += count;
    }
    return error;
}

// The engine block by block, the errors shifted N samples later, zeros first.
std::vector<double> blockwiseDelayed(const Recording& r, int32_t delay = 0) {
    AdaptiveFilter filter;
    EXPECT_TRUE(filter.start(kN, 0.3, delay));
    std::vector<double> out(r.x.size(), 0.0), error(kN);
    for (size_t begin = 0; begin + kN <= r.x.size(); begin += kN) {
        filter.process(r.x.data() + begin, r.d.data() + begin, error.data(), nullptr);
        for (size_t k = 0; k < kN && begin + kN + k < out.size(); ++k) {
            out[begin + kN + k] = error[k];
        }
    }
    return out;
}

std::vector<size_t> randomSizes(unsigned seed, size_t largest) {
    qbhost::SeededRandom random(seed);
    std::vector<size_t> sizes(64);
    for (size_t& s : sizes) s = 1 + random.index(largest);
    return sizes;
}

TEST(StreamingFilter, EveryBlockSizeGivesTheEngineErrorDelayedByN) {
    const Recording r = echoRecording(kFrames);
    const std::vector<double> expected = blockwiseDelayed(r);
    const struct {
        const char* name;
        std::vector<size_t> sizes;
    } cases[] = {
        {"1", {1}},
        {"7", {7}},
        {"64", {64}},
        {"1000", {1000}},
        {"N", {kN}},
        {"8192", {8192}},
        {"varying 1..300", randomSizes(1, 300)},
        {"varying 1..8192", randomSizes(2, 8192)},
        {"1 and N-1", {1, kN - 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(streamed(r, c.sizes), expected);
    }
}

TEST(StreamingFilter, AdaptationDelayIsTheEngines) {
    const Recording r = echoRecording(kFrames);
    EXPECT_EQ(streamed(r, {97}, 3), blockwiseDelayed(r, 3));
    EXPECT_NE(streamed(r, {97}, 3), streamed(r, {97}, 0));
}

TEST(StreamingFilter, LatencyIsNAndTheFirstNSamplesAreSilent) {
    const Recording r = echoRecording(3 * kN);
    StreamingFilter filter;
    ASSERT_TRUE(filter.allocate(kN, 0.3, 0));
    EXPECT_EQ(filter.latency(), kN);
    std::vector<double> error(r.x.size(), 1.0);
    filter.process(r.x.data(), r.d.data(), error.data(), r.x.size());
    for (size_t k = 0; k < kN; ++k) ASSERT_EQ(error[k], 0.0) << k;
    // The first block runs with zero weights: its error is the microphone itself.
    for (size_t k = 0; k < kN; ++k) ASSERT_EQ(error[kN + k], r.d[k]) << k;
}

TEST(StreamingFilter, ErrorMayBeEitherInputBuffer) {
    const Recording r = echoRecording(kFrames);
    const std::vector<double> expected = streamed(r, {100});
    for (const bool overReference : {true, false}) {
        SCOPED_TRACE(overReference ? "error over the reference" : "error over the desired");
        StreamingFilter filter;
        ASSERT_TRUE(filter.allocate(kN, 0.3, 0));
        Recording copy = r;
        for (size_t begin = 0; begin < copy.x.size(); begin += 100) {
            const size_t count = std::min<size_t>(100, copy.x.size() - begin);
            double* out = overReference ? copy.x.data() + begin : copy.d.data() + begin;
            filter.process(copy.x.data() + begin, copy.d.data() + begin, out, count);
        }
        EXPECT_EQ(overReference ? copy.x : copy.d, expected);
    }
}

TEST(StreamingFilter, FloatSamplesRunTheSameFilter) {
    const Recording r = echoRecording(kFrames);
    Recording rounded = r;
    std::vector<float> xf(r.x.size()), df(r.x.size()), ef(r.x.size());
    for (size_t k = 0; k < r.x.size(); ++k) {
        xf[k] = static_cast<float>(r.x[k]);
        df[k] = static_cast<float>(r.d[k]);
        rounded.x[k] = xf[k];
        rounded.d[k] = df[k];
    }
    StreamingFilter filter;
    ASSERT_TRUE(filter.allocate(kN, 0.3, 0));
    filter.process(xf.data(), df.data(), ef.data(), 300);
    filter.process(xf.data() + 300, df.data() + 300, ef.data() + 300, xf.size() - 300);
    const std::vector<double> expected = streamed(rounded, {kN});
    for (size_t k = 0; k < ef.size(); ++k) ASSERT_EQ(ef[k], static_cast<float>(expected[k])) << k;
}

// An error beyond float's range from finite float input (a desired sample at one end of the
// range, the filter's prediction beyond the other) comes out at the end of the range, finite;
// in double it is the engine's own value.
TEST(StreamingFilter, FloatErrorsBeyondTheRangeAreHeldToIt) {
    const float largest = std::numeric_limits<float>::max();
    const std::vector<float> x = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    const std::vector<float> d = {largest, -largest, largest, -largest, 0.0f};
    StreamingFilter filter;
    ASSERT_TRUE(filter.allocate(1, 0.5, 0));
    std::vector<float> error(x.size());
    filter.process(x.data(), d.data(), error.data(), x.size());
    StreamingFilter wide;
    ASSERT_TRUE(wide.allocate(1, 0.5, 0));
    const std::vector<double> xd(x.begin(), x.end()), dd(d.begin(), d.end());
    std::vector<double> wideError(x.size());
    wide.process(xd.data(), dd.data(), wideError.data(), x.size());
    bool beyond = false;
    for (size_t k = 0; k < x.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(std::isfinite(error[k]));
        if (std::fabs(wideError[k]) > double{largest}) {
            beyond = true;
            EXPECT_EQ(error[k], wideError[k] > 0 ? largest : -largest);
        } else {
            EXPECT_EQ(error[k], static_cast<float>(wideError[k]));
        }
    }
    EXPECT_TRUE(beyond) << "the case must reach beyond float's range";
}

TEST(StreamingFilter, RestartStartsAFreshStream) {
    const Recording r = echoRecording(kFrames);
    StreamingFilter filter;
    ASSERT_TRUE(filter.allocate(kN, 0.3, 0));
    std::vector<double> error(r.x.size());
    filter.process(r.x.data(), r.d.data(), error.data(), 1234);  // part of a block gathered
    ASSERT_TRUE(filter.restart(2));
    EXPECT_EQ(filter.adaptationDelay(), 2);
    filter.process(r.x.data(), r.d.data(), error.data(), r.x.size());
    EXPECT_EQ(error, streamed(r, {r.x.size()}, 2));
}

TEST(StreamingFilter, ResetMakesTheGatheredBlockSilentAndStartsOver) {
    const Recording r = echoRecording(8 * kN);
    StreamingFilter filter;
    ASSERT_TRUE(filter.allocate(kN, 0.3, 0));
    std::vector<double> error(r.x.size());
    const size_t before = 3 * kN + 10;  // inside block 3
    filter.process(r.x.data(), r.d.data(), error.data(), before);
    filter.requestReset();
    filter.process(r.x.data() + before, r.d.data() + before, error.data() + before,
                   r.x.size() - before);
    // Block 3 comes out during block 4: zeros. Block 4 runs from nothing: its error is d.
    for (size_t k = 0; k < kN; ++k) ASSERT_EQ(error[4 * kN + k], 0.0) << k;
    for (size_t k = 0; k < kN; ++k) ASSERT_EQ(error[5 * kN + k], r.d[4 * kN + k]) << k;
    EXPECT_NE(error[3 * kN + 5], r.d[2 * kN + 5]);  // block 2 was cancelling already
}

TEST(StreamingFilter, RefusesLengthsTheFilterCannotRun) {
    StreamingFilter filter;
    for (const int32_t n : {0, -4, 3, 1000, AdaptiveFilter::kMaxBlockLength * 2}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(filter.allocate(n, 0.3, 0));
        EXPECT_FALSE(filter.ready());
        EXPECT_FALSE(filter.restart(0));
        std::vector<double> in(10, 1.0), out(10, 5.0);
        filter.process(in.data(), in.data(), out.data(), in.size());
        EXPECT_EQ(out, std::vector<double>(10, 0.0));
    }
}

// The DSP library's allocations, counted.
struct DspCount {
    static inline long calls = 0;
    static void* allocate(size_t bytes) {
        ++calls;
        return std::malloc(bytes);
    }
};

TEST(StreamingFilter, NothingIsAllocatedWhileSamplesStreamOrRestart) {
    const DspMemoryTable saved = dspMemoryTable;
    dspMemoryTable.allocate = &DspCount::allocate;
    const Recording r = echoRecording(kFrames);
    const std::vector<size_t> sizes = randomSizes(3, 3000);
    // The filter per length, and the echo cancellers' filters: the robust control in blocks of
    // 256.
    const FilterConfig configs[] = {
        {.length = 1, .partition = 1, .stepSize = 0.3},
        {.length = 256, .partition = 256, .stepSize = 0.3},
        {.length = 4096, .partition = 4096, .stepSize = 0.3},
        {.length = 4096,
         .partition = 256,
         .stepSize = 0.3,
         .control = StepControl::Robust,
         .sampleRate = 48000.0},
        {.length = 16384,
         .partition = 256,
         .stepSize = 0.3,
         .control = StepControl::Robust,
         .sampleRate = 48000.0},
    };
    for (const FilterConfig& config : configs) {
        SCOPED_TRACE(testing::Message() << config.length << " in blocks of " << config.partition);
        StreamingFilter filter;
        ASSERT_TRUE(filter.allocate(config));
        std::vector<double> error(r.x.size());
        const long news = heap_counter::newCalls();
        const long dsp = DspCount::calls;
        size_t done = 0;
        for (const size_t size : sizes) {
            const size_t count = std::min(size, r.x.size() - done);
            filter.process(r.x.data() + done, r.d.data() + done, error.data() + done, count);
            done += count;
            if (done == r.x.size()) break;
        }
        filter.requestReset();
        filter.process(r.x.data(), r.d.data(), error.data(), r.x.size());
        // A fresh stream with another delay, as a plugin begins one in its first run.
        ASSERT_TRUE(filter.restart(3));
        filter.process(r.x.data(), r.d.data(), error.data(), r.x.size());
        EXPECT_EQ(heap_counter::newCalls(), news);
        EXPECT_EQ(DspCount::calls, dsp);
    }
    dspMemoryTable = saved;
}

}  // namespace
