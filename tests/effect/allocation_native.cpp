// What the module allocates: nothing while blocks run, everything a run holds released by Stop,
// and runs whose allocations fail leave nothing behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "dsp/dsp_memory.h"
#include "tests/support/counted_dsp_allocations.h"
#include "tests/support/effect_harness.h"
#include "tests/support/heap_counter.h"

namespace {

class CountedDspMemory : public ::testing::Test {
  protected:
    DspMemoryTable saved = dspMemoryTable;
    void SetUp() override {
        CountedDspAllocations::allocations = CountedDspAllocations::releases = 0;
        CountedDspAllocations::failFrom = -1;
        dspMemoryTable.allocate = &CountedDspAllocations::allocate;
        dspMemoryTable.release = &CountedDspAllocations::release;
    }
    void TearDown() override { dspMemoryTable = saved; }
};

struct Counts {
    long news, deletes, dspAllocations, dspReleases;
};
Counts counts() {
    return {heap_counter::newCalls(), heap_counter::deleteCalls(),
            CountedDspAllocations::allocations, CountedDspAllocations::releases};
}

TEST_F(CountedDspMemory, NothingIsAllocatedWhileBlocksAreProcessed) {
    struct Case {
        int32_t flags;
        int32_t n;
    };
    // 2048 and 8192 points use the large transforms, 8192 with a work area.
    for (const Case& c : {Case{FMT_PLAY_BUFFER, 1024}, Case{FMT_VECTOR | FMT_INT16, 4096},
                          Case{FMT_VECTOR | FMT_DOUBLE64, 16}}) {
        SCOPED_TRACE(c.n);
        EffectHarness engine(c.flags, c.n);
        engine.setMu(0.01);
        engine.setDelay(1);
        engine.setTapsOutput(true);
        engine.start();
        engine.host().logging = false;  // the host's log would allocate for request 11

        const size_t n = static_cast<size_t>(c.n);
        std::vector<double> x(n), d(n), error(n), taps(n);
        for (size_t k = 0; k < n; ++k) {
            x[k] = static_cast<double>((k * 7) % 13) - 6.0;
            d[k] = static_cast<double>((k * 5) % 11) - 5.0;
        }
        // Adapting blocks, blocks in the delay and a reset block.
        for (int b = 0; b < 4; ++b) {
            if (b == 2) engine.requestReset();
            const Counts before = counts();
            engine.process(x.data(), d.data(), error.data(), taps.data());
            const Counts after = counts();
            EXPECT_EQ(after.news, before.news) << "block " << b;
            EXPECT_EQ(after.deletes, before.deletes) << "block " << b;
            EXPECT_EQ(after.dspAllocations, before.dspAllocations) << "block " << b;
            EXPECT_EQ(after.dspReleases, before.dspReleases) << "block " << b;
        }
        engine.host().logging = true;
        engine.stop();
    }
}

TEST_F(CountedDspMemory, StopReleasesWhatStartAllocated) {
    for (int32_t n : {1, 16, 4096}) {
        EffectHarness engine(FMT_VECTOR | FMT_DOUBLE64, n);
        const Counts before = counts();
        engine.start();
        // Seven arrays, the real transform's specification (two blocks), and a work area where
        // the order needs one.
        EXPECT_GE(counts().dspAllocations - before.dspAllocations, 8);
        engine.stop();
        const Counts after = counts();
        EXPECT_EQ(after.dspAllocations - before.dspAllocations,
                  after.dspReleases - before.dspReleases);
    }
}

TEST_F(CountedDspMemory, DestroyingAnEffectDuringARunReleasesTheRun) {
    const Counts before = counts();
    {
        EffectHarness engine(FMT_VECTOR | FMT_DOUBLE64, 4096);
        engine.start();
        std::vector<double> x(4096, 1.0), error(4096), taps(4096);
        engine.process(x.data(), x.data(), error.data(), taps.data());
        EXPECT_GT(counts().dspAllocations, before.dspAllocations);
    }  // no Stop: the host destroys the effect while the run lasts
    const Counts after = counts();
    EXPECT_EQ(after.dspAllocations - before.dspAllocations, after.dspReleases - before.dspReleases);
}

TEST_F(CountedDspMemory, ASecondStartReleasesWhatTheFirstHeld) {
    EffectHarness engine(FMT_VECTOR | FMT_DOUBLE64, 64);
    const Counts before = counts();
    engine.start();
    engine.start();
    engine.stop();
    const Counts after = counts();
    EXPECT_EQ(after.dspAllocations - before.dspAllocations, after.dspReleases - before.dspReleases);
}

TEST_F(CountedDspMemory, AFailedAllocationLeavesARunThatProcessesNothing) {
    constexpr int32_t n = 4096;  // 8192 points: arrays, FftSpec and work area
    EffectHarness probe(FMT_VECTOR | FMT_DOUBLE64, n);
    const Counts before = counts();
    probe.start();
    const long needed = counts().dspAllocations - before.dspAllocations;
    probe.stop();

    for (long failAt = 0; failAt < needed; ++failAt) {
        SCOPED_TRACE(failAt);
        EffectHarness engine(FMT_VECTOR | FMT_DOUBLE64, n);
        engine.setTapsOutput(true);
        const Counts start = counts();
        CountedDspAllocations::failFrom = start.dspAllocations + failAt;
        engine.start();
        CountedDspAllocations::failFrom = -1;
        // Whatever the failed Start had made is gone already.
        EXPECT_EQ(counts().dspAllocations - start.dspAllocations,
                  counts().dspReleases - start.dspReleases);

        std::vector<double> x(n, 1.0), error(n, -5.0), taps(n, -5.0);
        engine.requestReset();
        engine.process(x.data(), x.data(), error.data(), taps.data());
        EXPECT_EQ(error, std::vector<double>(n, -5.0));
        EXPECT_EQ(taps, std::vector<double>(n, -5.0));
        engine.stop();
        EXPECT_EQ(counts().dspAllocations - start.dspAllocations,
                  counts().dspReleases - start.dspReleases);

        // The next run of the same effect works, and first carries out the reset that was
        // requested during the failed one.
        engine.setMu(0.5);
        engine.start();
        engine.process(x.data(), x.data(), error.data(), taps.data());
        EXPECT_EQ(error, std::vector<double>(n, 0.0));
        engine.process(x.data(), x.data(), error.data(), taps.data());
        EXPECT_EQ(error, x);
        engine.stop();
    }
}

}  // namespace
