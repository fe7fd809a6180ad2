// The module's exports and the overrides of the effect boundary, through the module under test.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/module_under_test.h"

namespace {

using qbhost::EffectClient;
using qbhost::HostModel;

// Fill byte for buffers handed to the module: a byte that still holds it was not written. Where
// char is signed it reads back as -85, not 171, so the tests cast to uint8_t before comparing.
constexpr uint8_t kUntouched = 0xAB;

// The name buffer has four bytes more than the module may write, so an overrun shows in bytes 12
// to 15 instead of damaging the stack.
TEST(GetInfoEffect, WritesExactlyTwelveNameBytesKindAndInfo) {
    char name[16];
    std::memset(name, kUntouched, sizeof name);
    int32_t kind = 0;
    EffectInfo info;
    std::memset(&info, kUntouched, sizeof info);
    moduleUnderTest().getInfoEffect()(name, &kind, &info);

    // All twelve bytes are compared, because a string comparison would stop at the first zero and
    // miss garbage in the padding.
    const char expected[12] = {'Q', 'u', 'e', 'n', 'b', 'a', 'r', 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(name, expected, 12), 0);
    for (int i = 12; i < 16; ++i) EXPECT_EQ(static_cast<uint8_t>(name[i]), kUntouched);
    EXPECT_EQ(kind, 95);
    EXPECT_EQ(info.inputCount, 2);
    EXPECT_EQ(info.outputCount, 1);
    EXPECT_EQ(info.infoFlag, 1);
    // Built by the same fill as info, so it is the int32_t 0xABABABAB that an unwritten word must
    // still hold.
    int32_t untouchedWord;
    std::memset(&untouchedWord, kUntouched, sizeof untouchedWord);
    EXPECT_EQ(info.unwritten[0], untouchedWord);
    EXPECT_EQ(info.unwritten[1], untouchedWord);
}

// A caller may pass null for the info record and still gets the name and kind, so the module has
// to test that pointer before writing through it.
TEST(GetInfoEffect, NullInfoWritesOnlyNameAndKind) {
    char name[12] = {};
    int32_t kind = 0;
    moduleUnderTest().getInfoEffect()(name, &kind, nullptr);
    EXPECT_STREQ(name, "Quenbar");
    EXPECT_EQ(kind, 95);
}

// The host values must arrive unchanged; a negative second value also shows that its sign survives
// the trip into the effect.
TEST(LoadEffect, FillsTheSharedPartFromItsArguments) {
    HostModel host;
    auto effect = EffectClient::create(moduleUnderTest(), host, -12345);
    ASSERT_NE(effect, nullptr);
    const LEEffect* e = effect->raw();
    EXPECT_EQ(e->callback, HostModel::callback());
    EXPECT_EQ(e->hostValueA, host.id());
    EXPECT_EQ(e->hostValueB, -12345);
    EXPECT_EQ(e->hostByte20, 0);
    EXPECT_EQ(e->hostWord28, 0);
    EXPECT_EQ(e->hostWord32, 0);
    EXPECT_EQ(e->hostWord40, 2);
    EXPECT_NE(e->ops, nullptr);
}

// The name takes 7 characters, so bytes 7 to 11 must be zero padding and byte 12 must keep the
// fill.
TEST(PlugInBoundary, GetNameCopiesTwelveBytes) {
    HostedEffect hosted;
    char name[16];
    std::memset(name, kUntouched, sizeof name);
    hosted->getName(name);
    EXPECT_STREQ(name, "Quenbar");
    for (int i = 7; i < 12; ++i) EXPECT_EQ(name[i], 0);
    EXPECT_EQ(static_cast<uint8_t>(name[12]), kUntouched);
}

// The slot answers 1 whether or not it wrote a name, so a caller learns nothing from the result
// about a bad index or direction.
TEST(PlugInBoundary, GetPinNameByDirectionAndIndex) {
    HostedEffect hosted;
    struct Case {
        int32_t index, direction;
        const char* name;  // null: nothing written
    };
    // Index 2 and -1 lie just outside the valid range, as do directions 2 and -1; each must leave
    // the text alone.
    const Case cases[] = {{0, 0, "Source"}, {1, 0, "Target"}, {0, 1, "Error"},
                          {1, 1, "IR"},     {2, 0, nullptr},  {5, 1, nullptr},
                          {0, 2, nullptr},  {-1, 0, nullptr}, {0, -1, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " direction " << c.direction);
        char text[16];
        // Refilled for each case, so the check for untouched bytes starts from a known pattern.
        std::memset(text, kUntouched, sizeof text);
        EXPECT_EQ(hosted->getPinName(c.index, c.direction, text), 1);
        if (c.name != nullptr) {
            EXPECT_STREQ(text, c.name);
        } else {
            for (char ch : text) EXPECT_EQ(static_cast<uint8_t>(ch), kUntouched);
        }
    }
}

// A valid direction is also the result, and a bad one gives -1. Inputs share one format whatever
// the index, while outputs split: index 0 is a play buffer and index 1 or 5 a vector of doubles.
TEST(PlugInBoundary, GetPinFormatByDirectionAndIndex) {
    HostedEffect hosted([](HostModel& host) { host.blockLength = 512; });
    struct Case {
        int32_t index, direction;
        int32_t result, flags;
        uint8_t streamFlag;
        bool written;
    };
    // Index 5 names no real pin, yet it is answered like the last pin of its direction rather than
    // refused.
    const Case cases[] = {
        {0, 0, 0, FMT_PLAY_BUFFER, 1, true},
        {5, 0, 0, FMT_PLAY_BUFFER, 1, true},
        {0, 1, 1, FMT_PLAY_BUFFER, 1, true},
        {1, 1, 1, FMT_VECTOR | FMT_DOUBLE64, 0, true},
        {5, 1, 1, FMT_VECTOR | FMT_DOUBLE64, 0, true},
        {0, 2, -1, 0, 0, false},
        {0, -1, -1, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " direction " << c.direction);
        // Drops what creation and earlier cases logged, so that the count of one request below
        // belongs to this call alone.
        hosted.host.clearLog();
        PinFormat format;
        std::memset(&format, kUntouched, sizeof format);
        EXPECT_EQ(hosted->getPinFormat(c.index, c.direction, &format), c.result);

        const auto* bytes = reinterpret_cast<const uint8_t*>(&format);
        if (c.written) {
            EXPECT_EQ(format.flags, c.flags);
            EXPECT_EQ(format.streamFlag, c.streamFlag);
            EXPECT_EQ(format.length, 512);
            EXPECT_EQ(format.secondLength, 512);
            // Block length asked once per call, with data 1.
            ASSERT_EQ(hosted.host.log.size(), 1u);
            // Reading the first entry relies on the size assertion above, which ends the test if
            // the log is empty.
            EXPECT_EQ(hosted.host.log[0].code, HOST_GET_BLOCK_LENGTH);
            EXPECT_EQ(hosted.host.log[0].data, 1);
            // The data pointer, the unused bytes and everything after secondLength untouched.
            for (size_t i = 0; i < sizeof(void*); ++i) EXPECT_EQ(bytes[i], kUntouched);
            // Offsets within StreamFormat serve as offsets into the PinFormat bytes, so the stream
            // fields must begin at the record's first byte.
            for (size_t i = offsetof(StreamFormat, unused9); i < offsetof(StreamFormat, length);
                 ++i)
                EXPECT_EQ(bytes[i], kUntouched);
            for (size_t i = offsetof(StreamFormat, unused20); i < sizeof format; ++i)
                EXPECT_EQ(bytes[i], kUntouched);
        } else {
            // A bad direction is refused before anything happens: no byte is written and the host
            // is not asked.
            for (size_t i = 0; i < sizeof format; ++i) EXPECT_EQ(bytes[i], kUntouched);
            EXPECT_TRUE(hosted.host.log.empty());
        }
    }
}

// The host's count of 3 is none of the requested counts, so an answer of 3 can only come from the
// host and not from echoing the argument.
TEST(PlugInBoundary, SetInputCountAnswersTheHostsCountAndAsksOnly129) {
    HostedEffect hosted([](HostModel& host) { host.inputCount = 3; });
    for (int32_t count : {0, 1, 2, 7, -4}) {
        hosted.host.clearLog();
        PinFormat format{};
        // Of these counts only 7 comes with a format; the others pass null, and the answer is the
        // same.
        EXPECT_EQ(hosted->setInputCount(count, count > 2 ? &format : nullptr), 3);
        EXPECT_EQ(hosted.host.loggedCodes(), std::vector<int32_t>{HOST_GET_INPUT_COUNT});
        // The request must not be passed on as a change: asking for 7 inputs leaves the host at 3.
        EXPECT_EQ(hosted.host.inputCount, 3);
    }
}

TEST(PlugInBoundary, InheritedForwardingSlotsAskTheHost) {
    HostedEffect hosted([](HostModel& host) {
        host.inputCount = 2;
        host.outputCount = 1;
    });
    // Cleared after creation, because the log comparison below expects exactly three requests in
    // call order.
    hosted.host.clearLog();
    EXPECT_EQ(hosted->getInputCount(), 2);
    EXPECT_EQ(hosted->getOutputCount(), 1);
    PinFormat ir{};
    ir.flags = FMT_VECTOR | FMT_DOUBLE64;
    hosted->setOutputCount(2, &ir);
    // The host started with 1 output, so 2 here proves that the new count reached it.
    EXPECT_EQ(hosted.host.outputCount, 2);
    EXPECT_EQ(
        hosted.host.loggedCodes(),
        (std::vector<int32_t>{HOST_GET_INPUT_COUNT, HOST_GET_OUTPUT_COUNT, HOST_SET_OUTPUT_COUNT}));
    const auto& ops = hosted->ops();
    LEEffect* e = hosted->raw();
    // These slots answer fixed values. The full argument lists matter where the callee pops them,
    // since a wrong count would unbalance the stack.
    EXPECT_EQ(ops.reserved14(e, 9), 0);
    EXPECT_EQ(ops.reserved15(e, 1, 2, 3, 4, 5, 6, 7), 1);
    EXPECT_EQ(ops.reserved16(e, 1, 2), 1);
    EXPECT_EQ(ops.reserved22(e, 1, 2, 3), 0);
    EXPECT_EQ(ops.reserved23(e, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11), 0);
    EXPECT_EQ(ops.reserved24(e, 1, 2, 3, 4), 0);
}

// Two live effects must not share a host through module-wide state. With block lengths 64 and
// 2048, an effect that asked the other's host would report the wrong length.
TEST(PlugInBoundary, TwoEffectsAskTheirOwnHosts) {
    HostedEffect first([](HostModel& host) { host.blockLength = 64; });
    HostedEffect second([](HostModel& host) { host.blockLength = 2048; });
    ASSERT_NE(first->raw(), second->raw());
    first.host.clearLog();
    second.host.clearLog();
    PinFormat a{}, b{};
    first->getPinFormat(0, 0, &a);
    second->getPinFormat(0, 0, &b);
    EXPECT_EQ(a.length, 64);
    EXPECT_EQ(b.length, 2048);
    EXPECT_EQ(first.host.log.size(), 1u);
    EXPECT_EQ(second.host.log.size(), 1u);
    // The request also has to name the effect that made it, since a host may serve several.
    EXPECT_EQ(first.host.log[0].effect, first->raw());
    EXPECT_EQ(second.host.log[0].effect, second->raw());
}

}  // namespace
