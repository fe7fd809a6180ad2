// Runs whose Start cannot make the filter: every block is left alone, Stop ends them as usual.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tests/support/effect_harness.h"
#include "tests/support/reference_filter.h"

namespace {

using Samples = std::vector<double>;
constexpr double kUntouched = -12345.0;

struct FailingStart {
    const char* name;
    int32_t flags;
    int32_t startLength;  // what the host reports at Start
    int32_t blockLength;  // the blocks sent afterwards
};

TEST(StartFailure, BlocksOfARunWithoutItsFilterAreLeftUnprocessed) {
    const FailingStart cases[] = {
        {"block length 0", FMT_VECTOR | FMT_DOUBLE64, 0, 4},
        {"play buffer of length 0", FMT_PLAY_BUFFER, 0, 4},
        {"negative block length", FMT_VECTOR | FMT_DOUBLE64, -4, 4},
        // 2N = 2^27: beyond the largest transform order.
        {"order 27", FMT_VECTOR | FMT_DOUBLE64, 1 << 26, 1 << 26},
        {"2N beyond int32", FMT_VECTOR | FMT_DOUBLE64, 1 << 30, 1 << 30},
        {"largest int32 length", FMT_VECTOR | FMT_DOUBLE64, std::numeric_limits<int32_t>::max(),
         std::numeric_limits<int32_t>::max()},
        // Not a failure of Start: the run exists with its arrays, the blocks fail their test.
        {"length 1000", FMT_VECTOR | FMT_DOUBLE64, 1000, 1000},
    };
    for (const FailingStart& c : cases) {
        SCOPED_TRACE(c.name);
        EffectHarness engine(c.flags, c.startLength);
        engine.setTapsOutput(true);
        engine.start();
        engine.requestReset();
        // The host blocks are small: the module must not even look past their first samples.
        const Samples x(4, 1.0);
        Samples error(4, kUntouched), taps(4, kUntouched);
        engine.host().blockLength = c.blockLength;
        for (int b = 0; b < 3; ++b) {
            EXPECT_EQ(engine.processAs(c.flags, c.blockLength, x.data(), x.data(), error.data(),
                                       taps.data()),
                      1);
        }
        EXPECT_EQ(error, Samples(4, kUntouched));
        EXPECT_EQ(taps, Samples(4, kUntouched));
        engine.host().clearLog();
        engine.stop();
        EXPECT_EQ(engine.host().loggedCodes(), std::vector<int32_t>{HOST_SET_PARAMETER_STATE});
    }
}

TEST(StartFailure, ALaterRunOfTheSameEffectWorks) {
    EffectHarness engine(FMT_VECTOR | FMT_DOUBLE64, 2);
    engine.host().setStream(FMT_VECTOR | FMT_DOUBLE64, 0);
    engine.start();
    engine.stop();
    engine.host().setStream(FMT_VECTOR | FMT_DOUBLE64, 2);
    engine.setMu(0.5);
    engine.setDelay(0);
    engine.start();
    ReferenceFilter reference(2, 0.5, 0);
    EXPECT_EQ(engine.run({1, 2}, {3, 4}).error, (Samples{3, 4}));
    reference.process({1, 2}, {3, 4});
    // The second block filters with the weights the first one adapted.
    const Samples x = {-1, 0.5}, d = {2, -1};
    const Samples error = engine.run(x, d).error;
    const Samples expected = reference.process(x, d).error;
    EXPECT_NE(error, d);
    ASSERT_EQ(error.size(), expected.size());
    for (size_t j = 0; j < error.size(); ++j) EXPECT_NEAR(error[j], expected[j], 1e-12) << j;
    engine.stop();
}

}  // namespace
