// Under Windows every slot is called many times and the stack pointer compared: a slot whose
// convention disagrees with the host's (wrong callee-pop count, this in the wrong place) drifts
// the stack and shows here, or crashes the loop.
#include <gtest/gtest.h>

#include <cstring>

#include "boundary/le_effect.h"
#include "tests/support/module_under_test.h"

namespace {

uintptr_t stackPointer() {
    uintptr_t sp;
    asm volatile("movl %%esp, %0" : "=r"(sp));
    return sp;
}

constexpr int kCalls = 20000;
// Slots that ask the host, update the panel's windows or allocate a run's buffers: fewer
// rounds.
constexpr int kHostCalls = 2000;

TEST(CallingConvention, EverySlotKeepsTheStackBalanced) {
    HostedEffect hosted;
    LEEffect* e = hosted->raw();
    const LEEffectOps& ops = hosted->ops();
    hosted.host.logging = false;
    char text[64];
    PinFormat format{};
    double mu = 0.0;
    int32_t delay = 0;

    const uintptr_t before = stackPointer();
    for (int i = 0; i < kCalls; ++i) {
        ops.getName(e, text);
        ops.getPinName(e, i & 1, (i >> 1) & 1, text);
        ops.getInputCount(e);
        ops.getOutputCount(e);
        ops.setInputCount(e, 2, nullptr);
        ops.getParameter(e, PARAM_MU, &mu);
        ops.getParameter(e, PARAM_DELAY, &delay);
        ops.getPinFormat(e, i & 1, (i >> 1) & 1, &format);
        ops.getPanelWindow(e);
        ops.reserved14(e, 1);
        ops.reserved15(e, 1, 2, 3, 4, 5, 6, 7);
        ops.reserved16(e, 1, 2);
        ops.reserved19(e, 1, 2);
        ops.reserved21(e, 1, 2, 3);
        ops.reserved22(e, 1, 2, 3);
        ops.reserved23(e, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
        ops.reserved24(e, 1, 2, 3, 4);
        ops.process(e, nullptr, nullptr, nullptr);
        ops.onLengthChange(e, 16, 0);
    }
    EXPECT_EQ(stackPointer(), before);
    for (int i = 0; i < kHostCalls; ++i) {
        ops.setParameter(e, PARAM_MU, &mu, 0);  // the values just read: nothing changes
        ops.setParameter(e, PARAM_DELAY, &delay, 0);
        ops.setOutputCount(e, 1, nullptr);
        ops.saveState(e);
        ops.loadState(e);
        ops.registerParameters(e);
        ops.start(e);
        ops.stop(e);
    }
    EXPECT_EQ(stackPointer(), before);
}

TEST(CallingConvention, DestructorSlotTakesThisInEcxAndPopsItsFlags) {
    for (int i = 0; i < 200; ++i) {
        qbhost::HostModel host;
        host.logging = false;
        const uintptr_t before = stackPointer();
        LEEffect* effect =
            moduleUnderTest().loadEffect()(qbhost::HostModel::callback(), host.id(), 0);
        ASSERT_NE(effect, nullptr);
        effect->ops->destroy(effect, 1);
        ASSERT_EQ(stackPointer(), before);
    }
}

}  // namespace
