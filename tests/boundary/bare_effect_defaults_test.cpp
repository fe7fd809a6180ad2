// The defaults of a bare effect, called through its table with the host's conventions.
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "boundary/le_effect.h"
#include "host/lib/host_model.h"
#if !defined(_WIN32)
#include "tests/support/heap_counter.h"
#endif

namespace {

// Exercises the default slots of an LEEffect by calling them through its function table, as a host
// would. The fixture places an effect in raw memory, sets it up against a HostModel and destroys
// it through the same table. The model logs the requests it receives and can be told what to
// answer, so the tests can check what a slot returned and also whether it asked the host anything.
// The last test manages the memory by hand, because it checks who frees it.
struct BareEffect {
    qbhost::HostModel host;
    LEEffect* effect;

    BareEffect() : effect(static_cast<LEEffect*>(::operator new(sizeof(LEEffect)))) {
        initLEEffect(effect, &kLEEffectDefaultOps, qbhost::HostModel::callback(), host.id(), 77);
    }
    // Flag 1 makes destroy release the memory as well, so no operator delete follows.
    ~BareEffect() { effect->ops->destroy(effect, 1); }
    const LEEffectOps& ops() const { return *effect->ops; }
};

TEST(BareEffect, SharedPartHoldsTheHostValues) {
    BareEffect bare;
    EXPECT_EQ(bare.effect->callback, qbhost::HostModel::callback());
    EXPECT_EQ(bare.effect->hostValueA, bare.host.id());
    EXPECT_EQ(bare.effect->hostValueB, 77);
    EXPECT_EQ(bare.effect->hostByte20, 0);
    EXPECT_EQ(bare.effect->hostWord28, 0);
    EXPECT_EQ(bare.effect->hostWord32, 0);
    EXPECT_EQ(bare.effect->hostWord40, 2);
}

TEST(BareEffect, SlotsWithFixedAnswersWriteNothingAndAskNothing) {
    BareEffect bare;
    LEEffect* e = bare.effect;
    const auto& ops = bare.ops();

    char text[16];
    // Both buffers are filled with a known pattern, so that a write by a slot shows up as a
    // changed byte even if it writes zeros.
    std::memset(text, 'x', sizeof text);
    ops.getName(e, text);
    EXPECT_EQ(ops.getPinName(e, 0, 0, text), 0);
    PinFormat format;
    std::memset(&format, 0xAB, sizeof format);
    EXPECT_EQ(ops.getPinFormat(e, 0, 1, &format), 0);
    for (char c : text) EXPECT_EQ(c, 'x');
    for (size_t i = 0; i < sizeof format; ++i) {
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(&format)[i], 0xAB);
    }

    EXPECT_EQ(ops.process(e, nullptr, nullptr, nullptr), 1);
    double value = 0.25;
    // The value set is not kept, and the get leaves the caller's variable alone: it still holds
    // 0.25 and the answer is 0.
    ops.setParameter(e, PARAM_MU, &value, 0);
    EXPECT_EQ(ops.getParameter(e, PARAM_MU, &value), 0);
    EXPECT_EQ(value, 0.25);
    EXPECT_EQ(ops.getPanelWindow(e), nullptr);
    EXPECT_EQ(ops.reserved14(e, 1), 0);
    EXPECT_EQ(ops.reserved15(e, 1, 2, 3, 4, 5, 6, 7), 1);
    EXPECT_EQ(ops.reserved16(e, 1, 2), 1);
    EXPECT_EQ(ops.reserved22(e, 1, 2, 3), 0);
    EXPECT_EQ(ops.reserved23(e, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11), 0);
    EXPECT_EQ(ops.reserved24(e, 1, 2, 3, 4), 0);
    ops.start(e);
    ops.stop(e);
    ops.saveState(e);
    ops.loadState(e);
    ops.reserved19(e, 1, 2);
    ops.onLengthChange(e, 1024, 1);
    ops.reserved21(e, 1, 2, 3);
    ops.registerParameters(e);

    // Checked last so that it covers the setup and all the slot calls above.
    EXPECT_TRUE(bare.host.log.empty());
}

// The four forwarding slots return whatever the host answers to their request.
TEST(BareEffect, ForwardingSlotsReturnTheHostsAnswers) {
    BareEffect bare;
    LEEffect* e = bare.effect;
    const auto& ops = bare.ops();
    // Adding 1000 to the code gives each request its own answer, so a slot that sent the wrong
    // request or returned a fixed number would be caught.
    bare.host.intercept = [](const qbhost::RequestRecord& r) -> std::optional<int32_t> {
        return 1000 + r.code;
    };
    PinFormat format{};
    format.flags = FMT_VECTOR | FMT_INT16;

    struct Case {
        const char* slot;
        int32_t result;
        int32_t code;
        int32_t arg;
        intptr_t data;
    };
    // The slots are called while this array is being initialised. Braced initialisers are
    // evaluated in order, so entry i of the host's log belongs to case i; reordering the rows
    // keeps that true.
    const Case cases[] = {
        {"GetInputCount", ops.getInputCount(e), HOST_GET_INPUT_COUNT, 0, 0},
        {"GetOutputCount", ops.getOutputCount(e), HOST_GET_OUTPUT_COUNT, 0, 0},
        {"SetInputCount", ops.setInputCount(e, 3, &format), HOST_SET_INPUT_COUNT, 3,
         reinterpret_cast<intptr_t>(&format)},
        {"SetOutputCount", ops.setOutputCount(e, 1, nullptr), HOST_SET_OUTPUT_COUNT, 1, 0},
    };
    // ASSERT and not EXPECT: the loop indexes the log by case, and a shorter log would be read
    // past its end.
    ASSERT_EQ(bare.host.log.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].slot);
        const auto& request = bare.host.log[i];
        EXPECT_EQ(cases[i].result, 1000 + cases[i].code);
        EXPECT_EQ(request.code, cases[i].code);
        EXPECT_EQ(request.arg, cases[i].arg);
        EXPECT_EQ(request.data, cases[i].data);
        EXPECT_EQ(request.effect, e);
    }
}

// With flags 0 the destructor keeps the memory: the host may still read it and frees it itself.
TEST(BareEffect, DestructorReleasesMemoryOnlyWithFlagBit0) {
    for (uint32_t flags : {0u, 1u}) {
        SCOPED_TRACE(flags);
        qbhost::HostModel host;
        auto* effect = static_cast<LEEffect*>(::operator new(sizeof(LEEffect)));
        initLEEffect(effect, &kLEEffectDefaultOps, qbhost::HostModel::callback(), host.id(), 5);
#if !defined(_WIN32)
        // The releases are counted natively; under Windows the flags-0 memory stays readable.
        heap_counter::watch(effect);
#endif
        effect->ops->destroy(effect, flags);
#if !defined(_WIN32)
        // flags doubles as the expected number of releases: none for 0, one for 1.
        EXPECT_EQ(heap_counter::stop(), static_cast<long>(flags));
#endif
        // After flags 1 the memory is gone, so only the flags 0 pass may read the effect, and it
        // has to free it too.
        if (flags != 0) continue;
        // The value given at setup is still readable, so destroy left the host's field untouched.
        EXPECT_EQ(effect->hostValueB, 5);
        ::operator delete(effect);
    }
}

}  // namespace
