// `run` with a recording on standard input and the error on standard output: through real
// pipes (bash, SoX at the other end), in the formats libsndfile reads from a pipe, giving what
// the same files give.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <fstream>
#include <sstream>

#include "tests/host_cli/cli_harness.h"

namespace {

constexpr int kPcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr size_t kFrames = 12000;  // 1.5 s at 8 kHz

std::string slurpFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class StandardStreams : public ::testing::Test {
  protected:
    void SetUp() override {
        const TestScene scene = makeTestScene(kFrames, kPcm16);
        writeSound(path("source.wav"), scene.source);
        writeSound(path("target.wav"), scene.target);
        // The run on the two files, to compare with.
        const ProgramResult files =
            runHost(run(path("source.wav"), path("target.wav"), {"--error", path("files.wav")}));
        ASSERT_EQ(files.status, 0) << files.err;
        expected = readSound(path("files.wav")).samples;
    }
    std::string path(const std::string& name) const { return folder.path(name); }
    std::vector<std::string> run(const std::string& source, const std::string& target,
                                 std::vector<std::string> more) const {
        std::vector<std::string> arguments = {
            "run", "--source", source, "--target", target, "--block", "256", "--samples", "int16"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
    std::string sox(const std::string& file, const char* type) const {
        return "sox '" + path(file) + "' -t " + type + " -";
    }
    ScratchFolder folder;
    std::vector<int32_t> expected;
};

// Either recording through a pipe, as WAV (SoX writes its header without knowing where the
// stream ends) or AU: the error is the files' to the sample; the report names standard input.
TEST_F(StandardStreams, EitherRecordingComesThroughAPipeInWavOrAu) {
    const struct {
        const char* type;
        bool target;  // the target on standard input, else the source
    } cases[] = {{"wav", true}, {"au", true}, {"wav", false}, {"au", false}};
    for (const auto& c : cases) {
        const std::string name = std::string(c.type) + (c.target ? "-target" : "-source");
        const std::string out = path(name + ".wav");
        const ProgramResult result =
            c.target ? runHostPiped(sox("target.wav", c.type),
                                    run(path("source.wav"), "-", {"--error", out}))
                     : runHostPiped(sox("source.wav", c.type),
                                    run("-", path("target.wav"), {"--error", out}));
        ASSERT_EQ(result.status, 0) << name << "\n" << result.err;
        EXPECT_NE(result.out.find(c.target ? "target:  standard input" : "source:  standard input"),
                  std::string::npos)
            << name << "\n"
            << result.out;
        EXPECT_EQ(readSound(out).samples, expected) << name;
    }
}

// Standard input redirected from a file is the same; an output that is that file is refused.
TEST_F(StandardStreams, ARedirectedFileIsReadAndNotOverwritten) {
    const ProgramResult result = runHostPiped(
        "< '" + path("target.wav") + "'", run(path("source.wav"), "-", {"--error", path("r.wav")}));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readSound(path("r.wav")).samples, expected);
    const std::string before = slurpFile(path("target.wav"));
    const ProgramResult refused =
        runHostPiped("< '" + path("target.wav") + "'",
                     run(path("source.wav"), "-", {"--error", path("target.wav")}));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("refusing to overwrite"), std::string::npos) << refused.err;
    EXPECT_EQ(slurpFile(path("target.wav")), before);
}

// The error on standard output: into a pipe as AU (the only format libsndfile writes whole
// into one), into a file in the format --error-format names.
TEST_F(StandardStreams, TheErrorGoesOutInTheFormatAskedWhereItCan) {
    const ProgramResult piped =
        runHostPiped(sox("target.wav", "au"),
                     run(path("source.wav"), "-", {"--error", "-", "--error-format", "au"}),
                     "sox -t au - '" + path("piped.wav") + "'");
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(readSound(path("piped.wav")).samples, expected);

    const ProgramResult intoFile =
        runHostPiped("< '" + path("target.wav") + "'",
                     run(path("source.wav"), "-", {"--error", "-", "--error-format", "flac"}),
                     "> '" + path("out.flac") + "'");
    ASSERT_EQ(intoFile.status, 0) << intoFile.err;
    EXPECT_EQ(readSound(path("out.flac")).format & SF_FORMAT_TYPEMASK, SF_FORMAT_FLAC);
    EXPECT_EQ(readSound(path("out.flac")).samples, expected);

    const ProgramResult wavIntoPipe = runHostPiped(
        sox("target.wav", "au"),
        run(path("source.wav"), "-", {"--error", "-", "--error-format", "wav"}), "cat > /dev/null");
    EXPECT_EQ(wavIntoPipe.status, 2);
    EXPECT_NE(wavIntoPipe.err.find("--error-format wav cannot go into a pipe"), std::string::npos)
        << wavIntoPipe.err;
}

}  // namespace
