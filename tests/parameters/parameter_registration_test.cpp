// The six parameters as the host receives them with request 27: every byte of every record.
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/hosted_panel.h"

namespace {

template <typename Record>
std::vector<uint8_t> zeroBytes() {
    return std::vector<uint8_t>(sizeof(Record), 0);
}

template <typename T>
void put(std::vector<uint8_t>& bytes, size_t offset, const T& value) {
    ASSERT_LE(offset + sizeof value, bytes.size());
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

void putText(std::vector<uint8_t>& bytes, size_t offset, const char* text) {
    std::memcpy(bytes.data() + offset, text, std::strlen(text));
}

std::vector<uint8_t> range(double maximum, double minimum) {
    auto bytes = zeroBytes<ParamRange>();
    put(bytes, 0, int32_t{1});
    put(bytes, 4, int32_t{32});
    put(bytes, 8, uint8_t{1});
    put(bytes, 16, maximum);
    put(bytes, 24, minimum);
    return bytes;
}

std::vector<uint8_t> command() {
    auto bytes = zeroBytes<ParamCommand>();
    put(bytes, 0, int32_t{3});
    put(bytes, 4, int32_t{296});
    putText(bytes, 8, "Reset");
    put(bytes, 288, int32_t{100});
    return bytes;
}

std::vector<uint8_t> labels() {
    auto bytes = zeroBytes<ParamLabels>();
    put(bytes, 0, int32_t{4});
    put(bytes, 4, int32_t{572});
    putText(bytes, 8, "Enable");
    putText(bytes, 288, "Disable");
    return bytes;
}

struct Registration {
    int32_t arg;
    const char* name;
    uint8_t enabled;
    int32_t valueType;
    int32_t valueSize;
    int32_t index;
    std::vector<uint8_t> extension;  // empty: none
};

// The host's numbers as they cross the boundary, written out rather than named: this is where
// the parameter indices, type codes and the command value are held to the host's protocol.
std::vector<Registration> expectedRegistrations() {
    return {
        {0, "Reset", 1, 9, 1, 5, command()},
        {1, "Delay Adapt.", 1, 4, 4, 4, range(10.0, 0.0)},
        {1, "Taps Output", 1, 9, 1, 1, labels()},
        {1, "Length Filetr", 0, 8, 512, 3, {}},
        {1, "MU Value", 1, 7, 8, 0, range(0.9999999999, 0.0)},
        {0, "Pin Type", 1, 10, static_cast<int32_t>(sizeof(StreamFormat)), 2, {}},
    };
}

// The descriptor as it must arrive, except its extension pointer, which is the effect's own.
std::vector<uint8_t> descriptorBytes(const Registration& r) {
    auto bytes = zeroBytes<ParamDescriptor>();
    putText(bytes, offsetof(ParamDescriptor, name), r.name);
    put(bytes, offsetof(ParamDescriptor, enabled), r.enabled);
    put(bytes, offsetof(ParamDescriptor, valueType), r.valueType);
    put(bytes, offsetof(ParamDescriptor, valueSize), r.valueSize);
    put(bytes, offsetof(ParamDescriptor, index), r.index);
    return bytes;
}

class ParameterRegistrationTest : public hosted_panel::HostedPanelTest {};

TEST_F(ParameterRegistrationTest, SixRecordsInOrderByteForByte) {
    effect().registerParameters();

    const auto expected = expectedRegistrations();
    ASSERT_EQ(host().log.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const Registration& r = expected[i];
        const qbhost::RequestRecord& sent = host().log[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(sent.code, HOST_REGISTER_PARAMETER);
        EXPECT_EQ(sent.arg, r.arg);
        ASSERT_EQ(sent.bytes.size(), sizeof(ParamDescriptor));

        void* extension = nullptr;
        std::memcpy(&extension, sent.bytes.data() + offsetof(ParamDescriptor, extension),
                    sizeof extension);
        std::vector<uint8_t> withoutPointer = sent.bytes;
        std::memset(withoutPointer.data() + offsetof(ParamDescriptor, extension), 0,
                    sizeof extension);
        EXPECT_EQ(withoutPointer, descriptorBytes(r));

        if (r.extension.empty()) {
            EXPECT_EQ(extension, nullptr);
            EXPECT_TRUE(sent.extensionBytes.empty());
        } else {
            EXPECT_NE(extension, nullptr);
            EXPECT_EQ(sent.extensionBytes, r.extension);
        }
    }
}

TEST_F(ParameterRegistrationTest, HostKnowsEachParameterUnderItsIndex) {
    effect().registerParameters();
    const char* names[] = {"MU Value",      "Taps Output",  "Pin Type",
                           "Length Filetr", "Delay Adapt.", "Reset"};
    for (int32_t index = 0; index < PARAM_COUNT; ++index) {
        const auto* parameter = host().parameterWithIndex(index);
        ASSERT_NE(parameter, nullptr) << index;
        EXPECT_EQ(parameter->name(), names[index]);
        EXPECT_EQ(parameter->enabled, index != PARAM_LENGTH) << names[index];
    }
}

}  // namespace
