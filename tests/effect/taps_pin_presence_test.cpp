// A loaded state can turn the taps output on without the host adding the taps pin: Process must
// then keep to the one output record the host passes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "tests/support/effect_harness.h"

namespace {

// A saved state with mu 0.5 and the taps output on.
std::vector<uint8_t> stateWithTapsOn() {
    std::vector<uint8_t> bytes(10, 0);
    const double mu = 0.5;
    std::memcpy(bytes.data(), &mu, sizeof mu);
    bytes[8] = 1;
    bytes[9] = 1;
    return bytes;
}

struct Case {
    const char* name;
    int32_t hostOutputPins;
    bool tapsWritten;
};

class TapsPinPresence : public testing::TestWithParam<Case> {};

TEST_P(TapsPinPresence, TapsGoOnlyToAPinTheHostHas) {
    const Case& c = GetParam();
    constexpr int32_t n = 8;
    EffectHarness harness(FMT_VECTOR | FMT_DOUBLE64, n);
    harness.host().outputCount = c.hostOutputPins;
    harness.host().setDocument(stateWithTapsOn());
    harness.effect().loadState();
    harness.setMu(0.5);
    harness.start();

    std::vector<double> x(n, 1.0), d(n, 0.5), error(n, 7.0);
    // The outputs array holds exactly as many records as the host has pins (heap-allocated,
    // so reading past it is caught by the address sanitizer).
    StreamFormat errorRecord{};
    errorRecord.flags = FMT_VECTOR | FMT_DOUBLE64;
    errorRecord.length = errorRecord.secondLength = n;
    errorRecord.data = error.data();
    std::vector<double> taps(n, 7.0);
    StreamFormat tapsRecord = errorRecord;
    tapsRecord.data = taps.data();
    auto outputs = std::make_unique<StreamFormat*[]>(static_cast<size_t>(c.hostOutputPins));
    outputs[0] = &errorRecord;
    if (c.hostOutputPins > 1) outputs[1] = &tapsRecord;

    StreamFormat source = errorRecord, target = errorRecord;
    source.data = x.data();
    target.data = d.data();
    StreamFormat* inputs[2] = {&source, &target};
    for (int block = 0; block < 3; ++block) {
        EXPECT_EQ(harness.effect().process(inputs, outputs.get(), nullptr), 1);
    }
    harness.stop();

    EXPECT_NE(error[0], 7.0);  // the block was processed
    if (c.tapsWritten) {
        EXPECT_NE(taps[0], 7.0);
    } else {
        for (double t : taps) EXPECT_EQ(t, 7.0);
    }
}

INSTANTIATE_TEST_SUITE_P(LoadedTapsOutput, TapsPinPresence,
                         testing::Values(Case{"OneOutputPin", 1, false},
                                         Case{"TwoOutputPins", 2, true}),
                         [](const testing::TestParamInfo<Case>& param) {
                             return param.param.name;
                         });

}  // namespace
