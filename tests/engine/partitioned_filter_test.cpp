// The partitioned filter (B < N) against the unpartitioned one (B = N): the same filter bit for
// bit at B = N, the same converged taps on a known response, its output the convolution with
// its own taps, the partitions' and the ring's edges (B = 1, B = N / 2, P = 4096), the delay in
// blocks, resets, the robust control over partitions (its one-block filter with latency B),
// and nothing allocated while blocks run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "dsp/dsp_memory.h"
#include "engine/adaptive_filter.h"
#include "host/lib/echo_scene_builder.h"
#include "host/lib/seeded_random.h"
#include "tests/support/counted_dsp_allocations.h"
#include "tests/support/filter_test_access.h"
#include "tests/support/filter_run.h"
#include "tests/support/filter_test_access.h"

namespace {

using Samples = std::vector<double>;

// A room-like response of `taps` taps: a bulk delay of taps / 16, a direct sound, then a noise
// tail decaying by 60 dB.
Samples roomResponse(size_t taps, uint32_t seed) {
    qbhost::SeededRandom random(seed);
    const size_t bulk = taps / 16;
    return qbhost::roomResponse(
        {.bulkDelay = bulk, .decaySamples = taps - bulk, .direct = 0.8, .tail = 0.3}, random);
}

// d = h * x + white noise of the given level.
Samples throughPath(const Samples& x, const Samples& h, double noiseLevel, uint32_t seed) {
    return qbhost::microphone(qbhost::convolve(x, h), {}, whiteNoise(seed, noiseLevel, x.size()),
                              false);
}

struct PartitionedRun {
    Samples error;
    Samples taps;  // after the last block
    uint64_t selfResets = 0;
};

PartitionedRun runPartitioned(int32_t length, int32_t partition, double mu, const Samples& x,
                              const Samples& d, int32_t delay = 0) {
    AdaptiveFilter filter;
    PartitionedRun run;
    if (!filter.start(FilterConfig{
            .length = length, .partition = partition, .stepSize = mu, .adaptationDelay = delay})) {
        ADD_FAILURE() << "start failed for N = " << length << ", B = " << partition;
        return run;
    }
    const size_t b = static_cast<size_t>(filter.blockLength());
    run.error.resize(x.size());
    for (size_t at = 0; at + b <= x.size(); at += b) {
        filter.process(x.data() + at, d.data() + at, run.error.data() + at, nullptr);
    }
    run.taps.resize(static_cast<size_t>(length));
    filter.copyTaps(run.taps.data());
    run.selfResets = filter.selfResets();
    return run;
}

bool sameBits(const Samples& a, const Samples& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(PartitionedFilter, OnePartitionIsTheUnpartitionedFilterBitForBit) {
    const int32_t n = 256;
    const Samples x = whiteNoise(3, 0.1, 40 * n);
    const Samples d = throughPath(x, roomResponse(200, 4), 1e-3, 5);
    FilterRunSettings settings = settingsFor(n, 0.4);
    settings.delay = 2;
    const FilterRun whole = runFilter(settings, x, d);
    for (const int32_t partition : {0, n}) {
        SCOPED_TRACE(partition);
        const PartitionedRun run = runPartitioned(n, partition, 0.4, x, d, 2);
        EXPECT_TRUE(sameBits(run.error, whole.error));
        EXPECT_TRUE(sameBits(run.taps, whole.finalTaps));
    }
}

// White noise at -20 dB through a room of 700 taps, with noise at -80 dB: after 6 s at mu = 0.3
// the unpartitioned filter's misalignment is about -72 dB. The partitioned filters (P = 2 to 16)
// end no worse than 1.5 dB above it (they settle 1 to 4 dB deeper: they adapt in smaller steps
// more often), and their taps agree with its taps to 60 dB below the response.
TEST(PartitionedFilter, ConvergedTapsMatchTheUnpartitionedFilters) {
    const int32_t n = 1024;
    const size_t samples = 6 * 16000 - (6 * 16000) % n;
    const Samples x = whiteNoise(3, 0.1, samples);
    const Samples h = roomResponse(700, 4);
    const Samples d = throughPath(x, h, 1e-4, 5);
    const PartitionedRun whole = runPartitioned(n, n, 0.3, x, d);
    const double wholeMiss = qbhost::misalignmentDb(whole.taps, h);
    EXPECT_LT(wholeMiss, -65.0);
    for (const int32_t partition : {512, 256, 128, 64}) {
        SCOPED_TRACE(partition);
        const PartitionedRun run = runPartitioned(n, partition, 0.3, x, d);
        EXPECT_EQ(run.selfResets, 0u);
        EXPECT_LT(qbhost::misalignmentDb(run.taps, h), wholeMiss + 1.5);
        EXPECT_LT(qbhost::misalignmentDb(run.taps, whole.taps), -60.0);
    }
}

// Once every partition has been constrained with the step at 0, the weights are exactly the
// spectra of the taps, so the error is d minus the convolution of the reference with the taps
// the filter hands out, sample by sample and with no delay beyond the block: the ring pairs
// each partition with the reference of its own blocks. Also at the ring's edges: B = 1, B =
// N / 2, and P = 4096.
TEST(PartitionedFilter, OutputIsTheConvolutionWithItsOwnTaps) {
    struct Case {
        int32_t length, partition;
    };
    for (const Case c : {Case{16, 1}, Case{512, 64}, Case{1024, 512}, Case{4096, 1}}) {
        SCOPED_TRACE(testing::Message() << "N = " << c.length << ", B = " << c.partition);
        const size_t n = static_cast<size_t>(c.length);
        const size_t b = static_cast<size_t>(c.partition);
        const size_t train = 2 * n;
        const size_t settle = n;  // P blocks: every partition constrained once
        const size_t check = std::max<size_t>(n, 64);
        const Samples x = whiteNoise(7, 0.1, train + settle + check);
        const Samples d = throughPath(x, roomResponse(n * 3 / 4 + 1, 8), 1e-3, 9);
        AdaptiveFilter filter;
        ASSERT_TRUE(filter.start(FilterConfig{
            .length = c.length, .partition = c.partition, .stepSize = 0.5, .adaptationDelay = 0}));
        ASSERT_EQ(filter.partitions(), c.length / c.partition);
        ASSERT_EQ(filter.latency(), c.partition);
        Samples error(x.size());
        size_t at = 0;
        for (; at < train; at += b) filter.process(&x[at], &d[at], &error[at], nullptr);
        filter.setStepSize(0.0);
        for (; at < train + settle; at += b) filter.process(&x[at], &d[at], &error[at], nullptr);
        const Samples taps(filter.taps(), filter.taps() + n);
        double largest = 0.0;
        for (double t : taps) largest = std::max(largest, std::fabs(t));
        ASSERT_GT(largest, 0.1);  // trained
        double worst = 0.0;
        for (; at < x.size(); at += b) {
            filter.process(&x[at], &d[at], &error[at], nullptr);
            for (size_t k = at; k < at + b; ++k) {
                long double y = 0.0L;
                for (size_t j = 0; j < n && j <= k; ++j) {
                    y += static_cast<long double>(taps[j]) * static_cast<long double>(x[k - j]);
                }
                worst = std::max(worst, std::fabs(static_cast<double>(d[k] - y) - error[k]));
            }
        }
        EXPECT_LT(worst, 1e-12);
    }
}

TEST(PartitionedFilter, StartTakesPowersOfTwoWithTheBlockWithinTheLength) {
    struct Case {
        int32_t length, partition;
        bool starts;
        int32_t partitions;
    };
    const Case cases[] = {
        {1024, 0, true, 1},
        {1024, 1024, true, 1},
        {1024, 256, true, 4},
        {1024, 1, true, 1024},
        {1, 1, true, 1},
        {1024, 2048, false, 0},
        {1024, 96, false, 0},
        {1024, -256, false, 0},
        {1000, 8, false, 0},
        {0, 0, false, 0},
        {AdaptiveFilter::kMaxBlockLength * 2, 1024, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "N = " << c.length << ", B = " << c.partition);
        AdaptiveFilter filter;
        EXPECT_EQ(filter.start(FilterConfig{.length = c.length, .partition = c.partition}),
                  c.starts);
        EXPECT_EQ(filter.started(), c.starts);
        EXPECT_EQ(filter.partitions(), c.partitions);
        EXPECT_EQ(filter.length(), c.starts ? c.length : 0);
        EXPECT_EQ(filter.blockLength() * c.partitions, filter.length());
    }
}

// The adaptation delay counts the filter's blocks, B samples each.
TEST(PartitionedFilter, DelayCountsBlocksOfThePartition) {
    const int32_t n = 64;
    const int32_t b = 16;
    AdaptiveFilter filter;
    ASSERT_TRUE(filter.start(
        FilterConfig{.length = n, .partition = b, .stepSize = 0.5, .adaptationDelay = 3}));
    const Samples x = whiteNoise(21, 0.1, 5 * b);
    const Samples d = throughPath(x, {0.0, 0.5, 0.25}, 0.0, 22);
    Samples error(b), taps(n);
    for (int block = 0; block < 5; ++block) {
        const size_t at = static_cast<size_t>(block * b);
        filter.process(&x[at], &d[at], error.data(), taps.data());
        const bool adapted = std::any_of(taps.begin(), taps.end(), [](double t) { return t != 0; });
        EXPECT_EQ(adapted, block >= 3) << "block " << block;
        if (block <= 3) {
            EXPECT_TRUE(std::equal(error.begin(), error.end(), d.begin() + at))
                << "block " << block;
        }
    }
}

// A reset clears the ring and the constraint's turn too: from the block after it, the filter is
// one started afresh, bit for bit.
TEST(PartitionedFilter, ResetStartsItAfresh) {
    const int32_t n = 256;
    const int32_t b = 32;
    const Samples x = whiteNoise(31, 0.1, 40 * b);
    const Samples d = throughPath(x, roomResponse(200, 32), 1e-3, 33);
    AdaptiveFilter filter, fresh;
    const FilterConfig config{.length = n, .partition = b, .stepSize = 0.4, .adaptationDelay = 1};
    ASSERT_TRUE(filter.start(config));
    ASSERT_TRUE(fresh.start(config));
    Samples error(b), freshError(b), taps(n), freshTaps(n);
    for (int block = 0; block < 13; ++block) {
        filter.process(&x[block * b], &d[block * b], error.data(), nullptr);
    }
    filter.requestReset();
    filter.process(&x[13 * b], &d[13 * b], error.data(), taps.data());
    EXPECT_TRUE(std::all_of(error.begin(), error.end(), [](double e) { return e == 0.0; }));
    EXPECT_TRUE(std::all_of(taps.begin(), taps.end(), [](double t) { return t == 0.0; }));
    for (int block = 14; block < 40; ++block) {
        filter.process(&x[block * b], &d[block * b], error.data(), taps.data());
        fresh.process(&x[block * b], &d[block * b], freshError.data(), freshTaps.data());
        ASSERT_TRUE(sameBits(error, freshError)) << "block " << block;
        ASSERT_TRUE(sameBits(taps, freshTaps)) << "block " << block;
    }
}

// The recovery rules with partitions: overflowing weights reset the filter in their block, and
// one non-finite input sample enters as 0 and leaves nothing lasting.
TEST(PartitionedFilter, RecoveryRulesHold) {
    {
        AdaptiveFilter filter;
        ASSERT_TRUE(filter.start(FilterConfig{.length = 4, .partition = 2, .stepSize = 0.3}));
        const double x[] = {1e200, -1e200};
        const double d[] = {1e200, 3.0};
        double error[2] = {};
        double taps[4] = {1, 1, 1, 1};
        filter.process(x, d, error, taps);
        EXPECT_EQ(filter.selfResets(), 1u);
        EXPECT_EQ(error[0], d[0]);
        EXPECT_EQ(error[1], d[1]);
        for (double t : taps) EXPECT_EQ(t, 0.0);
    }
    const int32_t n = 512;
    const int32_t b = 64;
    const size_t samples = 90 * n;
    const Samples x = whiteNoise(41, 0.1, samples);
    const Samples d = throughPath(x, roomResponse(400, 42), 1e-3, 43);
    const PartitionedRun undisturbed = runPartitioned(n, b, 0.3, x, d);
    const double settledDb = powerDb(undisturbed.error, samples - 10 * n, samples);
    ASSERT_LT(settledDb - powerDb(d, 0, samples), -30.0);
    for (const bool intoReference : {true, false}) {
        SCOPED_TRACE(intoReference ? "NaN in the reference" : "NaN in the desired signal");
        Samples xi = x, di = d;
        (intoReference ? xi : di)[29 * n + 17] = std::numeric_limits<double>::quiet_NaN();
        const PartitionedRun run = runPartitioned(n, b, 0.3, xi, di);
        EXPECT_TRUE(std::all_of(run.error.begin(), run.error.end(),
                                [](double e) { return std::isfinite(e); }));
        EXPECT_EQ(run.selfResets, 0u);
        EXPECT_NEAR(powerDb(run.error, samples - 10 * n, samples), settledDb, 3.0);
    }
}

// The robust control over partitions adapts in whole blocks of N: its output is the one-block
// robust filter's (with the delay in whole blocks of N after the countdown) to rounding, made
// with a latency of B, and its taps are that filter's bit for bit. Also at B = 1 (P = 1024).
// The far end here pauses and jumps in level, and the path changes half-way, so that the
// foreground is copied, held and copied again.
TEST(PartitionedFilter, TheRobustControlOverPartitionsIsItsOneBlockFilterWithLatencyB) {
    struct Case {
        int32_t length, partition, delay, wholeDelay;
    };
    const double rate = 16000.0;
    for (const Case c : {Case{4096, 256, 0, 0}, Case{1024, 128, 3, 1}, Case{1024, 128, 9, 2},
                         Case{256, 32, -1, -1}, Case{1024, 1, 0, 0}}) {
        SCOPED_TRACE(testing::Message()
                     << "N = " << c.length << ", B = " << c.partition << ", delay " << c.delay);
        const size_t n = static_cast<size_t>(c.length);
        const size_t samples = 48 * n;
        Samples x = whiteNoise(61, 0.1, samples);
        for (size_t k = 0; k < samples; ++k) {
            const size_t phase = k / (4 * n) % 3;  // loud, quiet, silent
            x[k] *= phase == 0 ? 1.0 : phase == 1 ? 0.05 : 0.0;
        }
        Samples d = throughPath(x, roomResponse(n * 3 / 4, 62), 1e-4, 63);
        const Samples changed = throughPath(x, roomResponse(n * 3 / 4, 64), 1e-4, 63);
        std::copy(changed.begin() + samples / 2, changed.end(), d.begin() + samples / 2);

        AdaptiveFilter partitioned, whole;
        const FilterConfig config{.length = c.length,
                                  .partition = c.partition,
                                  .stepSize = 0.3,
                                  .adaptationDelay = c.delay,
                                  .control = StepControl::Robust,
                                  .sampleRate = rate};
        FilterConfig wholeConfig = config;
        wholeConfig.partition = 0;
        wholeConfig.adaptationDelay = c.wholeDelay;
        ASSERT_TRUE(partitioned.start(config));
        ASSERT_TRUE(whole.start(wholeConfig));
        EXPECT_TRUE(AdaptiveFilterTestAccess::adaptsInWholeBlocks(partitioned));
        EXPECT_FALSE(AdaptiveFilterTestAccess::adaptsInWholeBlocks(whole));
        EXPECT_EQ(partitioned.latency(), c.partition);
        Samples error(samples), wholeError(samples), taps(n), wholeTaps(n);
        double worst = 0.0, largest = 0.0;
        const size_t b = static_cast<size_t>(c.partition);
        for (size_t at = 0; at < samples; at += n) {
            whole.process(&x[at], &d[at], &wholeError[at], wholeTaps.data());
            for (size_t sub = at; sub < at + n; sub += b) {
                partitioned.process(&x[sub], &d[sub], &error[sub], taps.data());
            }
            ASSERT_TRUE(sameBits(taps, wholeTaps)) << "block of N " << at / n;
            for (size_t k = at; k < at + n; ++k) {
                worst = std::max(worst, std::fabs(error[k] - wholeError[k]));
                largest = std::max(largest, std::fabs(d[k]));
            }
        }
        EXPECT_LT(worst, 1e-12 * largest);
        EXPECT_EQ(partitioned.backgroundResets(), whole.backgroundResets());
        EXPECT_EQ(partitioned.selfResets(), 0u);
        if (c.delay >= 0) {
            // Adapted after the change too: the last quarter's error 10 dB below the echo.
            EXPECT_LT(
                powerDb(error, samples * 3 / 4, samples) - powerDb(d, samples * 3 / 4, samples),
                -10.0);
        } else {
            EXPECT_TRUE(std::all_of(taps.begin(), taps.end(), [](double t) { return t == 0; }));
        }
    }
}

// The robust control over partitions after a reset block, a self-reset (its foreground made to
// run away) or a restart, each in the middle of a whole block of N, is one started afresh from
// the next block, bit for bit: nothing staged and nothing of the one-block filter outlives them.
TEST(PartitionedFilter, TheRobustControlOverPartitionsStartsAfreshAfterEveryReset) {
    enum class Reset { Requested, Runaway, Restart };
    const int32_t n = 256;
    const int32_t b = 32;
    const int32_t at = 451;  // blocks of B before it, 3 of them staged
    const Samples x = whiteNoise(31, 0.1, 900 * b);
    const Samples d = throughPath(x, roomResponse(200, 32), 1e-3, 33);
    for (const Reset reset : {Reset::Requested, Reset::Runaway, Reset::Restart}) {
        SCOPED_TRACE(reset == Reset::Requested ? "reset block"
                     : reset == Reset::Runaway ? "self-reset"
                                               : "restart");
        const FilterConfig config{.length = n,
                                  .partition = b,
                                  .stepSize = 0.4,
                                  .adaptationDelay = 9,
                                  .control = StepControl::Robust,
                                  .sampleRate = 16000.0};
        AdaptiveFilter filter, fresh;
        ASSERT_TRUE(filter.start(config));
        ASSERT_TRUE(fresh.start(config));
        Samples error(b), freshError(b), taps(n), freshTaps(n);
        for (int32_t block = 0; block < at; ++block) {
            filter.process(&x[block * b], &d[block * b], error.data(), taps.data());
        }
        ASSERT_TRUE(std::any_of(taps.begin(), taps.end(), [](double t) { return t != 0.0; }));
        int32_t from = at + 1;
        switch (reset) {
            case Reset::Requested:
                filter.requestReset();
                break;
            case Reset::Runaway:
                AdaptiveFilterTestAccess::scalePath(filter, true, 1e9);
                break;
            case Reset::Restart:
                filter.restart(config.adaptationDelay);
                from = at;
                break;
        }
        if (from > at) filter.process(&x[at * b], &d[at * b], error.data(), taps.data());
        EXPECT_EQ(filter.selfResets(), reset == Reset::Runaway ? 1u : 0u);
        for (int32_t block = from; block < 900; ++block) {
            filter.process(&x[block * b], &d[block * b], error.data(), taps.data());
            fresh.process(&x[block * b], &d[block * b], freshError.data(), freshTaps.data());
            ASSERT_TRUE(sameBits(error, freshError)) << "block " << block;
            ASSERT_TRUE(sameBits(taps, freshTaps)) << "block " << block;
        }
        EXPECT_TRUE(std::any_of(taps.begin(), taps.end(), [](double t) { return t != 0.0; }));
    }
}

// Silence before the signal counts in the adaptation countdown and nowhere else, whatever the
// control and the partitions: after S silent blocks the filter runs on the signal as one
// started there with S blocks less of delay, bit for bit (a delay the silence outlasts is over;
// a negative one stays negative).
TEST(PartitionedFilter, SilenceBeforeTheSignalCountsInTheDelayAlone) {
    struct Case {
        StepControl control;
        int32_t length, partition, delay, silent;
    };
    const StepControl robust = StepControl::Robust;
    for (const Case c : {Case{robust, 1024, 128, 8, 8}, Case{robust, 1024, 128, 9, 3},
                         Case{robust, 1024, 128, 3, 5}, Case{robust, 1024, 128, 17, 1},
                         Case{robust, 256, 32, -1, 4}, Case{robust, 1024, 1024, 3, 2},
                         Case{StepControl::Module, 1024, 128, 9, 3}}) {
        SCOPED_TRACE(testing::Message() << (c.control == robust ? "robust" : "module") << ", N = "
                                        << c.length << ", B = " << c.partition << ", delay "
                                        << c.delay << ", " << c.silent << " silent blocks");
        const size_t n = static_cast<size_t>(c.length);
        const size_t b = static_cast<size_t>(c.partition);
        const size_t samples = 12 * n;
        const Samples x = whiteNoise(81, 0.1, samples);
        const Samples d = throughPath(x, roomResponse(n * 3 / 4, 82), 1e-4, 83);
        const int32_t rest = c.delay < 0 ? c.delay - c.silent : std::max(c.delay - c.silent, 0);
        FilterConfig config{.length = c.length,
                            .partition = c.partition,
                            .stepSize = 0.3,
                            .adaptationDelay = c.delay,
                            .control = c.control,
                            .sampleRate = 16000.0};
        AdaptiveFilter afterSilence, fromTheSignal;
        ASSERT_TRUE(afterSilence.start(config));
        config.adaptationDelay = rest;
        ASSERT_TRUE(fromTheSignal.start(config));
        const Samples zeros(b, 0.0);
        Samples error(b), taps(n), expectedError(b), expectedTaps(n);
        for (int32_t k = 0; k < c.silent; ++k) {
            afterSilence.process(zeros.data(), zeros.data(), error.data(), nullptr);
        }
        for (size_t at = 0; at < samples; at += b) {
            afterSilence.process(&x[at], &d[at], error.data(), taps.data());
            fromTheSignal.process(&x[at], &d[at], expectedError.data(), expectedTaps.data());
            ASSERT_TRUE(sameBits(error, expectedError)) << "block " << at / b;
            ASSERT_TRUE(sameBits(taps, expectedTaps)) << "block " << at / b;
        }
        EXPECT_EQ(std::any_of(taps.begin(), taps.end(), [](double t) { return t != 0.0; }),
                  c.delay >= 0);
    }
}

// A burst in the microphone that ends is forgotten (the level's hold: forgetBurst) once the
// filter that adapts in whole blocks has taken the burst in, also where N outlasts the hold
// (kLevelHoldSamples), the burst at the start of its whole block: a path change right after
// it is followed within seconds, as the one-block filter follows it, not once the burst's
// energies have died away.
TEST(PartitionedFilter, TheRobustControlOverPartitionsForgetsABurstOnceItsWholeBlockAdapted) {
    const double rate = 48000.0;
    const int32_t length = 16384;
    const size_t n = static_cast<size_t>(length);
    const size_t samples = static_cast<size_t>(10 * rate) / n * n;
    const size_t burstAt = static_cast<size_t>(5 * rate) / n * n;
    const Samples x = whiteNoise(71, 0.1, samples);
    Samples d = throughPath(x, roomResponse(512, 72), 1e-4, 73);
    const Samples changed = throughPath(x, roomResponse(512, 74), 1e-4, 73);
    std::copy(changed.begin() + static_cast<std::ptrdiff_t>(burstAt + n), changed.end(),
              d.begin() + static_cast<std::ptrdiff_t>(burstAt + n));
    for (size_t k = burstAt; k < burstAt + 256; ++k) d[k] = 1e12 * x[k];
    for (const int32_t partition : {length, 256}) {
        SCOPED_TRACE(testing::Message() << "B = " << partition);
        AdaptiveFilter filter;
        ASSERT_TRUE(filter.start(FilterConfig{.length = length,
                                              .partition = partition,
                                              .stepSize = 0.3,
                                              .control = StepControl::Robust,
                                              .sampleRate = rate}));
        Samples error(samples);
        const size_t b = static_cast<size_t>(partition);
        for (size_t at = 0; at < samples; at += b) {
            filter.process(&x[at], &d[at], &error[at], nullptr);
        }
        const auto second = [&](double s) { return static_cast<size_t>(s * rate); };
        EXPECT_LT(powerDb(error, second(8.5), samples) - powerDb(d, second(8.5), samples), -10.0);
        EXPECT_EQ(filter.selfResets(), 0u);
    }
}

TEST(PartitionedFilter, AllocatesAtStartOnlyAndReleasesEverything) {
    const DspMemoryTable saved = dspMemoryTable;
    dspMemoryTable = {&CountedDspAllocations::allocate, &CountedDspAllocations::release};
    for (const StepControl control : {StepControl::Module, StepControl::Robust}) {
        SCOPED_TRACE(control == StepControl::Robust ? "robust" : "module");
        const FilterConfig config{.length = 1024,
                                  .partition = 128,
                                  .stepSize = 0.3,
                                  .control = control,
                                  .sampleRate = 16000.0};
        const Samples x = whiteNoise(51, 0.1, 128 * 20);
        const Samples d = throughPath(x, roomResponse(100, 52), 1e-3, 53);
        long atStart = 0;
        {
            CountedDspAllocations::allocations = CountedDspAllocations::releases = 0;
            CountedDspAllocations::failFrom = -1;
            AdaptiveFilter filter;
            ASSERT_TRUE(filter.start(config));
            atStart = CountedDspAllocations::allocations;
            Samples error(128), taps(1024);
            for (int block = 0; block < 20; ++block) {
                filter.process(&x[block * 128], &d[block * 128], error.data(), taps.data());
                filter.taps();
            }
            EXPECT_EQ(CountedDspAllocations::allocations, atStart);
            filter.stop();
            EXPECT_EQ(CountedDspAllocations::releases, atStart);
        }
        // A start whose k-th allocation fails holds nothing.
        for (long k = 0; k < atStart; ++k) {
            CountedDspAllocations::allocations = CountedDspAllocations::releases = 0;
            CountedDspAllocations::failFrom = k;
            AdaptiveFilter filter;
            EXPECT_FALSE(filter.start(config)) << "allocation " << k;
            EXPECT_FALSE(filter.started());
            EXPECT_EQ(CountedDspAllocations::releases, CountedDspAllocations::allocations) << k;
        }
    }
    dspMemoryTable = saved;
}

}  // namespace
