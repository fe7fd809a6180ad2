// The guard every slot is entered through, on operations made to fail: on Windows these are
// real stdcall and thiscall entries, as the host calls them.
#include "boundary/slot_guard.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "boundary/le_effect.h"

namespace {

using slot_guard::Arg;

// The kinds need different handlers: bad_alloc derives from std::exception, but a thrown int does
// not and is caught only by a catch-all.
enum class Failure { None, StdException, NonStdException, BadAlloc };

// Shared by all the operations below, since a slot is a plain function pointer and has nowhere to
// carry test state.
struct OpLog {
    int calls = 0;
    Failure failure = Failure::None;
    uint32_t flags = 0;
};
OpLog g_log;

// Called by each operation after it counts itself, so a call that throws is still counted.
void failIfAsked() {
    switch (g_log.failure) {
        case Failure::None:
            return;
        case Failure::StdException:
            throw std::runtime_error("op failed");
        case Failure::NonStdException:
            throw 42;
        case Failure::BadAlloc:
            throw std::bad_alloc();
    }
}

// Writes into the record before it may fail, as an operation that fails part-way does.
int32_t QB_STDCALL fillFormat(LEEffect*, int32_t index, int32_t direction, PinFormat* format) {
    // The index goes out through the record and the direction through the result, so one call
    // shows that both arrived in their places.
    ++g_log.calls;
    if (format != nullptr) format->length = index;
    failIfAsked();
    return direction;
}

void QB_STDCALL takeValue(LEEffect*, int32_t, const void*, intptr_t) {
    ++g_log.calls;
    failIfAsked();
}

// Returns the object's own address as the handle, which lets the test check that self came through
// intact.
HWND QB_STDCALL panelWindow(LEEffect* self) {
    ++g_log.calls;
    failIfAsked();
    return reinterpret_cast<HWND>(self);
}

// Unlike fillFormat, this writes only after the point of failure, so a failed call leaves the text
// as it was.
uint8_t QB_STDCALL pinName(LEEffect*, int32_t, int32_t, char* text) {
    ++g_log.calls;
    failIfAsked();
    text[0] = 'x';
    return 1;
}

void QB_THISCALL destroyEffect(LEEffect*, uint32_t flags) {
    ++g_log.calls;
    g_log.flags = flags;
    failIfAsked();
}

// Entries with the slots' own pointer types, so a guard with another convention or other
// arguments would not compile.
decltype(LEEffectOps::getPinFormat) const kPinFormat =
    guardedSlot<fillFormat, int32_t{-1}, Arg::Any, Arg::Any, Arg::Required>;
// A void slot has no safe result to give, hence kNoResult, and no argument is marked as required.
decltype(LEEffectOps::setParameter) const kSetParameter = guardedSlot<takeValue, kNoResult>;
decltype(LEEffectOps::getPanelWindow) const kPanelWindow = guardedSlot<panelWindow, nullptr>;
decltype(LEEffectOps::getPinName) const kPinName =
    guardedSlot<pinName, uint8_t{0}, Arg::Any, Arg::Any, Arg::Required>;
decltype(LEEffectOps::destroy) const kDestroy = guardedDestructor<destroyEffect>;

class SlotGuard : public ::testing::Test {
  protected:
    // The log is global and outlives the fixture, so counts and a chosen failure would leak into
    // the next test without this.
    void SetUp() override { g_log = OpLog{}; }
    LEEffect effect_{};
};

TEST_F(SlotGuard, PassesArgumentsAndResultsThroughWhenNothingFails) {
    PinFormat format{};
    EXPECT_EQ(kPinFormat(&effect_, 37, 5, &format), 5);
    EXPECT_EQ(format.length, 37);
    EXPECT_EQ(kPanelWindow(&effect_), reinterpret_cast<HWND>(&effect_));
    char text[2] = {};
    EXPECT_EQ(kPinName(&effect_, 0, 0, text), 1);
    EXPECT_EQ(text[0], 'x');
    // The top bit is set along with bit 0 to show that the flags pass whole, neither narrowed nor
    // masked.
    kDestroy(&effect_, 0x80000001u);
    EXPECT_EQ(g_log.flags, 0x80000001u);
    EXPECT_EQ(g_log.calls, 4);
}

TEST_F(SlotGuard, AnExceptionOfAnyKindGivesTheSafeResultAndStaysInside) {
    for (const Failure failure :
         {Failure::StdException, Failure::NonStdException, Failure::BadAlloc}) {
        SCOPED_TRACE(static_cast<int>(failure));
        // SetUp runs once per test, not per failure kind, so the count must restart here for the
        // total of 5 to hold.
        g_log = OpLog{};
        g_log.failure = failure;
        PinFormat format{};
        int32_t value = 1;
        char text[2] = {};
        EXPECT_EQ(kPinFormat(&effect_, 37, 5, &format), -1);
        // What the operation did before it failed stays done.
        EXPECT_EQ(format.length, 37);
        kSetParameter(&effect_, 0, &value, 0);
        EXPECT_EQ(kPanelWindow(&effect_), nullptr);
        EXPECT_EQ(kPinName(&effect_, 0, 0, text), 0);
        EXPECT_EQ(text[0], 0);
        kDestroy(&effect_, 1);
        // Five calls prove that each safe result followed a real failure and not an early refusal
        // by the guard.
        EXPECT_EQ(g_log.calls, 5);
    }
}

// Arg::Required makes the guard answer by itself; a count of zero shows that the operation never
// saw the null.
TEST_F(SlotGuard, ARequiredNullPointerAnswersWithoutCallingTheOperation) {
    EXPECT_EQ(kPinFormat(&effect_, 1, 0, nullptr), -1);
    EXPECT_EQ(kPinName(&effect_, 0, 0, nullptr), 0);
    EXPECT_EQ(g_log.calls, 0);
}

TEST_F(SlotGuard, APointerAllowedToBeNullReachesTheOperation) {
    kSetParameter(&effect_, 2, nullptr, 0);
    EXPECT_EQ(g_log.calls, 1);
}

// The format is valid here, so the null object alone accounts for the -1. The destructor accepts
// null too and does nothing.
TEST_F(SlotGuard, ANullObjectAnswersWithoutCallingTheOperation) {
    PinFormat format{};
    EXPECT_EQ(kPinFormat(nullptr, 1, 0, &format), -1);
    EXPECT_EQ(kPanelWindow(nullptr), nullptr);
    kSetParameter(nullptr, 0, nullptr, 0);
    kDestroy(nullptr, 1);
    EXPECT_EQ(g_log.calls, 0);
}

}  // namespace
