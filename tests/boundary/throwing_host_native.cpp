// The module's own table under a host whose request function throws: every slot that asks the
// host returns its guarded result, and the exception never comes back out of the effect.
// (Natively only: under Windows an exception cannot unwind from the test program's host
// through the DLL's frames, which have a run-time library of their own.)
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "tests/support/module_under_test.h"

namespace {

using qbhost::EffectClient;
using qbhost::RequestRecord;

struct SlotCase {
    const char* slot;
    bool inRun;  // a run is started (with a host that answers) before the host starts throwing
    std::function<int64_t(const EffectClient&)> call;
    int64_t guarded;  // the slot's guarded result (0 for slots without one)
};

int64_t noResult(const std::function<void()>& call) {
    call();
    return 0;
}

TEST(ThrowingHost, EverySlotThatAsksTheHostKeepsTheExceptionAndGivesItsGuardedResult) {
    static PinFormat format{};
    static double mu = 0.5;
    static uint8_t tapsOn = 1;
    static int32_t delay = 3;
    static uint8_t result[512];
    static double block[16];
    const SlotCase cases[] = {
        {"Start", false, [](const EffectClient& e) { return noResult([&] { e.start(); }); }, 0},
        {"Stop", true, [](const EffectClient& e) { return noResult([&] { e.stop(); }); }, 0},
        {"Process", true,
         [](const EffectClient& e) {
             qbhost::BlockPins pins;
             pins.set(FMT_PLAY_BUFFER, 16, block, block, block, nullptr);
             return int64_t{pins.processWith(e)};
         },
         1},
        {"GetInputCount", false, [](const EffectClient& e) { return int64_t{e.getInputCount()}; },
         0},
        {"GetOutputCount", false, [](const EffectClient& e) { return int64_t{e.getOutputCount()}; },
         0},
        {"SetInputCount", false,
         [](const EffectClient& e) { return int64_t{e.setInputCount(3, nullptr)}; }, 0},
        {"SetOutputCount", false,
         [](const EffectClient& e) { return int64_t{e.setOutputCount(2, &format)}; }, 0},
        {"SetParameter MU", false,
         [](const EffectClient& e) { return noResult([&] { e.setParameter(PARAM_MU, &mu); }); }, 0},
        {"SetParameter Taps Output", false,
         [](const EffectClient& e) {
             return noResult([&] { e.setParameter(PARAM_TAPS_OUTPUT, &tapsOn); });
         },
         0},
        {"SetParameter Delay Adapt.", false,
         [](const EffectClient& e) {
             return noResult([&] { e.setParameter(PARAM_DELAY, &delay); });
         },
         0},
        {"GetParameter Pin Type", false,
         [](const EffectClient& e) { return int64_t{e.getParameter(PARAM_PIN_TYPE, result)}; }, 0},
        {"GetParameter Length Filetr", false,
         [](const EffectClient& e) { return int64_t{e.getParameter(PARAM_LENGTH, result)}; }, 0},
        {"GetPinFormat", false,
         [](const EffectClient& e) {
             return int64_t{e.getPinFormat(PIN_OUTPUT_ERROR, PIN_DIRECTION_OUTPUT, &format)};
         },
         -1},
        {"SaveState", false, [](const EffectClient& e) { return noResult([&] { e.saveState(); }); },
         0},
        {"LoadState", false, [](const EffectClient& e) { return noResult([&] { e.loadState(); }); },
         0},
        {"OnLengthChange", false,
         [](const EffectClient& e) { return noResult([&] { e.onLengthChange(1024, 1); }); }, 0},
        {"RegisterParameters", false,
         [](const EffectClient& e) { return noResult([&] { e.registerParameters(); }); }, 0},
    };
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.slot);
        HostedEffect hosted([](qbhost::HostModel& host) { host.setStream(FMT_PLAY_BUFFER, 16); });
        ASSERT_NE(hosted.effect, nullptr);
        if (c.inRun) hosted->start();
        int thrown = 0;
        hosted.host.intercept = [&thrown](const RequestRecord&) -> std::optional<int32_t> {
            ++thrown;
            throw std::runtime_error("host failure");
        };
        int64_t answer = 0;
        EXPECT_NO_THROW(answer = c.call(*hosted));
        EXPECT_GT(thrown, 0) << "the slot did not ask the host";
        EXPECT_EQ(answer, c.guarded);
        // The effect is still whole: a host that answers again can stop and destroy it.
        hosted.host.intercept = nullptr;
        hosted->stop();
    }
}

}  // namespace
