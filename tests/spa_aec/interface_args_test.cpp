// What the echo-cancel module sees of the plugin before it runs: the factory and interface it
// looks for, the latency it reads after init, and init's answer to every aec.args it may get.
#include <gtest/gtest.h>
#include <spa/utils/names.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/spa_aec/loaded_plugin.h"

namespace {

// Drives the loaded plugin through its C method table and judges it by what a host can observe:
// return codes, the latency string and the captured log lines. LoadedPlugin hands out the one
// shared factory, while AecHandle makes a separate instance from it, so a table-driven test builds
// a new handle per case and no log line or latency carries over. init comes before the latency is
// read, and after a refused init the tests expect a null latency and, where they call it, a
// negative result from run. Log lines are compared by position and mostly by exact text, so
// rewording a message in the plugin means changing it here too.
TEST(SpaAecInterface, FactoryAndInterfaceAreWhatTheModuleLooksFor) {
    const LoadedPlugin& plugin = LoadedPlugin::get();
    ASSERT_TRUE(plugin.loaded()) << plugin.error();
    const spa_handle_factory* factory = plugin.factory();
    EXPECT_EQ(factory->version, SPA_VERSION_HANDLE_FACTORY);
    EXPECT_STREQ(factory->name, SPA_NAME_AEC);

    const spa_interface_info* info = nullptr;
    uint32_t index = 0;
    // The call returns 1 and moves index on, so the second call with the same index must return 0:
    // the factory offers exactly one interface.
    ASSERT_EQ(factory->enum_interface_info(factory, &info, &index), 1);
    EXPECT_STREQ(info->type, SPA_TYPE_INTERFACE_AUDIO_AEC);
    EXPECT_EQ(factory->enum_interface_info(factory, &info, &index), 0);

    AecHandle handle;
    ASSERT_TRUE(handle.ready());
    const spa_audio_aec* aec = handle.aec();
    EXPECT_STREQ(aec->iface.type, SPA_TYPE_INTERFACE_AUDIO_AEC);
    EXPECT_LE(aec->iface.version, 1u);  // the module refuses a later one
    EXPECT_EQ(handle.methods()->version, SPA_VERSION_AUDIO_AEC_METHODS);
    EXPECT_EQ(aec->latency, nullptr);  // until init
    // The module asks these with no builder and takes a count.
    EXPECT_GE(handle.methods()->enum_props(aec->iface.cb.data, 0, nullptr), 0);
    EXPECT_GE(handle.methods()->get_params(aec->iface.cb.data, nullptr), 0);
}

TEST(SpaAecArgs, DefaultsRunAndTheLatencyIsOnePartition) {
    AecHandle handle;
    // With an empty dictionary the partition falls back to 256 samples, so the latency fraction is
    // 256/48000 of a second, about 5.3 ms.
    ASSERT_EQ(handle.init({}, 48000, 1), 0);
    EXPECT_STREQ(handle.latency(), "256/48000");
    EXPECT_TRUE(handle.log().empty());
}

TEST(SpaAecArgs, ValuesAtTheEdgesOfTheirRangesRun) {
    struct Case {
        std::map<std::string, std::string> args;
        uint32_t rate;
        const char* latency;
    };
    // The first two rows pair the smallest sizes with the lowest rate and the largest with the
    // highest. The third makes partition and length equal, which is still allowed. Rows that set
    // no partition expect the default 256 over their own rate.
    const Case cases[] = {
        {{{"quenbar.length", "16"}, {"quenbar.partition", "16"}}, 8000, "16/8000"},
        {{{"quenbar.length", "65536"}, {"quenbar.partition", "8192"}}, 768000, "8192/768000"},
        {{{"quenbar.length", "1024"}, {"quenbar.partition", "1024"}}, 44100, "1024/44100"},
        {{{"quenbar.mu", "0"}}, 48000, "256/48000"},
        {{{"quenbar.mu", "1"}}, 48000, "256/48000"},
        {{{"quenbar.mu", "0.05"}, {"quenbar.control", "module"}}, 16000, "256/16000"},
        {{{"quenbar.control", "robust"}}, 96000, "256/96000"},
    };
    for (const Case& c : cases) {
        AecHandle handle;
        EXPECT_EQ(handle.init(c.args, c.rate, 1), 0) << c.latency;
        EXPECT_STREQ(handle.latency(), c.latency);
        // The streamed operands are evaluated only when the expectation fails, that is when the
        // log has a line, so front() is never called on an empty vector.
        EXPECT_TRUE(handle.log().empty()) << c.latency << ": " << handle.log().front().text;
    }
}

// Every bad value is refused by init with one error line naming the key and its range, and
// nothing runs afterwards.
TEST(SpaAecArgs, BadValuesAreRefusedWithTheKeyAndItsRange) {
    // The % in these templates marks where the refused value goes; the loop below fills it in.
    const std::string length =
        "quenbar.length = \"%\" is refused: it must be a power of two "
        "from 16 to 65536, at least quenbar.partition";
    const std::string partition =
        "quenbar.partition = \"%\" is refused: it must be a power of "
        "two from 16 to 8192, at most quenbar.length";
    const std::string mu = "quenbar.mu = \"%\" is refused: it must be a number from 0 to 1";
    const std::string control = "quenbar.control = \"%\" is refused: it must be robust or module";
    struct Case {
        const char* key;
        const char* value;
        // A reference, so the four template strings have to be declared before the table and
        // outlive it.
        const std::string& message;
    };
    // Several values guard against lenient parsing: "4096 " and "4096.0" start with a valid power
    // of two, so a parser that stops at the first odd character would accept them. "nan" would
    // slip through a check written as below 0 or above 1, since both comparisons are false for it.
    const Case cases[] = {
        {"quenbar.length", "1000", length},
        {"quenbar.length", "8", length},
        {"quenbar.length", "131072", length},
        {"quenbar.length", "0", length},
        {"quenbar.length", "-4096", length},
        {"quenbar.length", "4096 ", length},
        {"quenbar.length", "4096.0", length},
        {"quenbar.length", "", length},
        {"quenbar.length", "1e3", length},
        {"quenbar.partition", "100", partition},
        {"quenbar.partition", "8", partition},
        {"quenbar.partition", "16384", partition},
        {"quenbar.partition", "x", partition},
        {"quenbar.mu", "-0.1", mu},
        {"quenbar.mu", "1.5", mu},
        {"quenbar.mu", "nan", mu},
        {"quenbar.mu", "inf", mu},
        {"quenbar.mu", "0,3", mu},
        {"quenbar.mu", "", mu},
        {"quenbar.control", "fast", control},
        {"quenbar.control", "Robust", control},
        {"quenbar.control", "", control},
    };
    for (const Case& c : cases) {
        AecHandle handle;
        EXPECT_EQ(handle.init({{c.key, c.value}}, 48000, 1), -EINVAL) << c.key << " " << c.value;
        std::string expected = c.message;
        // Only the first % is replaced, in a copy, so the template serves the next row. For mu and
        // 1.5 the text begins: quenbar.mu = "1.5" is refused.
        expected.replace(expected.find('%'), 1, c.value);
        // An ASSERT, because the lines below index log()[0]; a failure here also ends the test for
        // the remaining rows.
        ASSERT_EQ(handle.log().size(), 1u) << c.key << " " << c.value;
        EXPECT_EQ(handle.log()[0].level, SPA_LOG_LEVEL_ERROR);
        EXPECT_EQ(handle.log()[0].text, "quenbar: " + expected);
        EXPECT_EQ(handle.latency(), nullptr);
        float sample = 0.5f;
        float out = 0.0f;
        // One sample on one channel is enough: run has to return an error after the refusal.
        EXPECT_LT(handle.run({&sample}, {&sample}, {&out}, 1), 0);
    }
}

TEST(SpaAecArgs, APartitionLongerThanTheFilterIsRefused) {
    AecHandle handle;
    // Both numbers are within their own ranges and only their relation is wrong, so a single line
    // names both keys, with the values unquoted.
    EXPECT_EQ(handle.init({{"quenbar.length", "512"}, {"quenbar.partition", "1024"}}, 48000, 1),
              -EINVAL);
    ASSERT_EQ(handle.log().size(), 1u);
    EXPECT_EQ(handle.log()[0].text,
              "quenbar: quenbar.partition = 1024 and quenbar.length = 512 are refused: "
              "quenbar.partition must be at most quenbar.length");
}

TEST(SpaAecArgs, KeysThatAreNotOursAreWarnedAboutAndIgnored) {
    AecHandle handle;
    // std::map hands the keys over in sorted order, "quenbar.lenght" before "webrtc.gain_control",
    // which fixes which warning is log()[0] and which log()[1]. The misspelt key must not change
    // the length or partition, hence the default latency.
    EXPECT_EQ(handle.init({{"quenbar.lenght", "1024"}, {"webrtc.gain_control", "false"}}, 48000, 1),
              0);
    EXPECT_STREQ(handle.latency(), "256/48000");
    ASSERT_EQ(handle.log().size(), 2u);
    for (const LogLine& line : handle.log()) EXPECT_EQ(line.level, SPA_LOG_LEVEL_WARN);
    EXPECT_EQ(handle.log()[0].text,
              "quenbar: aec.args key \"quenbar.lenght\" is not one of quenbar.length, "
              "quenbar.partition, quenbar.mu, quenbar.control: ignored");
    EXPECT_NE(handle.log()[1].text.find("\"webrtc.gain_control\""), std::string::npos);

    // Alongside a refusal the warnings still come.
    AecHandle refused;
    EXPECT_EQ(refused.init({{"quenbar.mu", "2"}, {"quenbar.x", "1"}}, 48000, 1), -EINVAL);
    // One error for mu and one warning for the unknown key; their order is left open.
    EXPECT_EQ(refused.log().size(), 2u);
}

TEST(SpaAecArgs, StreamsThePluginCannotRunAreRefusedWithTheReason) {
    struct Case {
        uint32_t rate;
        uint32_t channels;
        spa_audio_format format;
        const char* message;
    };
    // The channel rows sit just outside the range, at 0 and 65. The last two rows keep a valid
    // rate and channel count and change only the format: S16 is not float, and F32 is float but
    // interleaved. A null message marks these two.
    const Case cases[] = {
        {0, 1, SPA_AUDIO_FORMAT_F32P,
         "a rate of 0 Hz is refused: it must be from 8000 to 768000 Hz"},
        {4000, 1, SPA_AUDIO_FORMAT_F32P,
         "a rate of 4000 Hz is refused: it must be from 8000 to 768000 Hz"},
        {1536000, 1, SPA_AUDIO_FORMAT_F32P,
         "a rate of 1536000 Hz is refused: it must be from 8000 to 768000 Hz"},
        {48000, 0, SPA_AUDIO_FORMAT_F32P, "0 channels are refused: they must be from 1 to 64"},
        {48000, 65, SPA_AUDIO_FORMAT_F32P, "65 channels are refused: they must be from 1 to 64"},
        {48000, 1, SPA_AUDIO_FORMAT_S16, nullptr},
        {48000, 1, SPA_AUDIO_FORMAT_F32, nullptr},
    };
    for (const Case& c : cases) {
        AecHandle handle;
        EXPECT_EQ(handle.init({}, c.rate, c.channels, c.format), -EINVAL) << c.rate;
        ASSERT_EQ(handle.log().size(), 1u);
        if (c.message != nullptr) {
            EXPECT_EQ(handle.log()[0].text, std::string("quenbar: ") + c.message);
        } else {
            // For a wrong format only the requirement is matched, not the whole line.
            EXPECT_NE(handle.log()[0].text.find("must be planar 32-bit float"), std::string::npos);
        }
        EXPECT_EQ(handle.latency(), nullptr);
    }
}

TEST(SpaAecArgs, ARefusedInitUndoesAnEarlierOne) {
    AecHandle handle;
    // An ASSERT, so that there is a working setup to undo. The second init on the same handle must
    // withdraw the latency the first one published and leave run refusing, rather than carry on
    // with the old settings.
    ASSERT_EQ(handle.init({}, 48000, 1), 0);
    EXPECT_EQ(handle.init({{"quenbar.mu", "-1"}}, 48000, 1), -EINVAL);
    EXPECT_EQ(handle.latency(), nullptr);
    float sample = 0.5f;
    float out = 0.0f;
    EXPECT_LT(handle.run({&sample}, {&sample}, {&out}, 1), 0);
}

}  // namespace
