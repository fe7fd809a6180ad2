// What quenbar-host says about bad arguments and unusable files: one line, non-zero status.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <fstream>

#include "cli_harness.h"

namespace {

size_t lineCount(const std::string& text) {
    size_t lines = 0;
    for (char c : text) lines += c == '\n' ? 1 : 0;
    return lines;
}

class ArgumentErrors : public ::testing::Test {
  protected:
    void SetUp() override {
        TestSound sound;
        sound.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        sound.samples.assign(800, 0);
        writeSound(folder.path("a.wav"), sound);
        sound.sampleRate = 16000;
        writeSound(folder.path("fast.wav"), sound);
        std::ofstream(folder.path("text.wav")) << "not a sound file\n";
        std::ofstream(folder.path("short.state")) << "abc";
    }
    std::vector<std::string> run(std::vector<std::string> more) const {
        std::vector<std::string> arguments = {
            "run",     "--source",          folder.path("a.wav"), "--target", folder.path("a.wav"),
            "--error", folder.path("e.wav")};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
    ScratchFolder folder;
};

TEST_F(ArgumentErrors, EachIsOneLineAndAFailure) {
    const struct {
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {{"frobnicate"}, "subcommand"},
        {{"info", "--bogus"}, "--bogus"},
        {{"run", "--source", folder.path("a.wav")}, "--target"},
        {run({"--samples", "int12"}), "int12"},
        {run({"--block", "1000"}), "power of two"},
        {run({"--block", "0"}), "power of two"},
        {run({"--block", "many"}), "many"},
        {run({"--mu", "fast"}), "fast"},
        {run({"--channel", "1"}), "channel"},
        {run({"--channel", "-1"}), "channel"},
        {run({"--taps", folder.path("taps.txt")}), ".wav or .csv"},
        {run({"--state", folder.path("short.state")}), "not a saved state"},
        {run({"--state", folder.path("missing.state")}), "missing.state"},
        {{"run", "--source", folder.path("missing.wav"), "--target", folder.path("a.wav"),
          "--error", folder.path("e.wav")},
         "missing.wav"},
        {{"run", "--source", folder.path("a.wav"), "--target", folder.path("text.wav"), "--error",
          folder.path("e.wav")},
         "text.wav"},
        {{"run", "--source", folder.path("fast.wav"), "--target", folder.path("a.wav"), "--error",
          folder.path("e.wav")},
         "sample rates differ"},
        {{"run", "--source", folder.path("a.wav"), "--target", folder.path("a.wav"), "--error",
          folder.path("no/such/folder/e.wav")},
         "no/such/folder"},
        {{"run", "--source", folder.path("a.wav"), "--target", folder.path("fast.wav"), "--error",
          folder.path("fast.wav")},
         "refusing to overwrite"},
        {{"demo", "--scene", "kitchen"}, "kitchen"},
        {{"demo", "--block", "3"}, "power of two"},
        {{"info", "--module", folder.path("none.so")}, "none.so"},
        {{"info", "--module", folder.path("a.wav")}, "a.wav"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.arguments) shown += a + " ";
        const ProgramResult result = runHost(c.arguments);
        EXPECT_NE(result.status, 0) << shown;
        EXPECT_EQ(lineCount(result.err), 1u) << shown << "\n" << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << shown << "\n" << result.err;
        EXPECT_EQ(result.out, "") << shown;
    }
}

TEST_F(ArgumentErrors, MismatchedRatesWriteNoErrorFile) {
    const ProgramResult result = runHost({"run", "--source", folder.path("fast.wav"), "--target",
                                          folder.path("a.wav"), "--error", folder.path("e.wav")});
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err.find("16000 Hz"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("8000 Hz"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(folder.path("e.wav")));
}

TEST(Help, ABareCallPrintsTheUsageAndFails) {
    const ProgramResult result = runHost({});
    EXPECT_NE(result.status, 0);
    for (const char* text : {"Usage: quenbar-host", "run", "demo", "info", "validate"}) {
        EXPECT_NE(result.out.find(text), std::string::npos) << text << "\n" << result.out;
    }
}

TEST(Help, VersionIsTheProjects) {
    const ProgramResult version = runHost({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("quenbar-host ") + QUENBAR_VERSION + "\n");
    const ProgramResult info = runHost({"info"});
    EXPECT_NE(info.out.find(std::string("host:     quenbar-host ") + QUENBAR_VERSION),
              std::string::npos)
        << info.out;
}

TEST(Help, EverySubcommandHasIt) {
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--help"},
                                                      {"run", "--help"},
                                                      {"demo", "--help"},
                                                      {"info", "--help"}}) {
        const ProgramResult result = runHost(arguments);
        EXPECT_EQ(result.status, 0) << arguments.front();
        EXPECT_NE(result.out.find("--module"), std::string::npos) << result.out;
    }
    const ProgramResult run = runHost({"run", "--help"});
    for (const char* option :
         {"--source", "--target", "--error", "--taps", "--block", "--mu", "--delay", "--samples",
          "--channel", "--state", "--save-state", "--source-channel", "--target-channel", "--truth",
          "--tail", "--error-subtype", "--json", "--quiet"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
}

}  // namespace
