// Where `run` and `cancel` may write: standard output, whatever it is redirected to, is compared
// with the inputs as any output is. Every case runs the real program for both commands, and a
// refused run leaves its folder as it was (checksums before and after).
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/host_cli/cli_harness.h"

namespace {

constexpr int kPcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string slurpFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class OutputTargets : public ::testing::Test {
  protected:
    void SetUp() override {
        const TestScene scene = makeTestScene(4000, kPcm16);
        writeSound(path("source.wav"), scene.source);
        writeSound(path("target.wav"), scene.target);
    }
    std::string path(const std::string& name) const { return folder.path(name); }

    // The program run by bash in the scratch folder with `redirections` after its arguments
    // ("1<>target.wav"); its standard error goes to a file outside the folder.
    ProgramResult runRedirected(const std::vector<std::string>& arguments,
                                const std::string& redirections) const {
        std::string command =
            "cd " + shellQuoted(folder.root()) + " && " + shellQuoted(QUENBAR_HOST_PROGRAM);
        for (const auto& argument : arguments) command += " " + shellQuoted(argument);
        command += " " + redirections + " 2>" + shellQuoted(streams.path("err"));
        const int raw = std::system(("bash -c " + shellQuoted(command)).c_str());
        ProgramResult result;
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.err = slurpFile(streams.path("err"));
        return result;
    }

    ScratchFolder folder;
    ScratchFolder streams;
};

// `--error -` redirected onto an input (the reproducer: `… --error - 1<>target.wav`), standard
// input and output redirected from and to one file, the report redirected onto an input, and
// standard output onto another output: each refused before anything is read or written.
TEST_F(OutputTargets, StandardOutputIsComparedWithTheInputsAndOutputs) {
    std::ofstream(path("t.csv")) << "index,tap\n";
    const struct {
        std::vector<std::string> arguments;  // after the command's name
        std::string redirections;
        std::string says;
    } cases[] = {
        {{"--source", "source.wav", "--target", "target.wav", "--error", "-"},
         "1<>target.wav",
         "--error - (standard output) is the file --target reads (target.wav); refusing to "
         "overwrite it"},
        {{"--source", "source.wav", "--target", "target.wav", "--error", "-", "--error-format",
          "au"},
         "1<>source.wav",
         "--error - (standard output) is the file --source reads (source.wav); refusing to "
         "overwrite "
         "it"},
        {{"--source", "source.wav", "--target", "-", "--error", "-"},
         "<target.wav 1<>target.wav",
         "--error - (standard output) is the file --target reads (standard input); refusing to "
         "overwrite it"},
        {{"--source", "source.wav", "--target", "target.wav", "--error", "e.wav"},
         "1<>target.wav",
         "standard output is the file --target reads (target.wav); refusing to overwrite it"},
        {{"--source", "source.wav", "--target", "target.wav", "--error", "e.wav", "--json"},
         "1<>source.wav",
         "standard output is the file --source reads (source.wav); refusing to overwrite it"},
        {{"--source", "source.wav", "--target", "target.wav", "--error", "-", "--taps", "t.csv"},
         "1<>t.csv",
         "--taps t.csv and --error - (standard output) name the same file; give each output its "
         "own"},
    };
    for (const char* command : {"run", "cancel"}) {
        for (const auto& c : cases) {
            std::vector<std::string> arguments = {command};
            arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
            const auto before = folderChecksums(folder.root());
            const ProgramResult result = runRedirected(arguments, c.redirections);
            EXPECT_EQ(result.status, 1) << command << " " << c.redirections << "\n" << result.err;
            EXPECT_EQ(result.err, "error: " + c.says + "\n") << command << " " << c.redirections;
            EXPECT_EQ(folderChecksums(folder.root()), before) << command << " " << c.redirections;
        }
    }
    // Standard output onto a file that is neither: the error goes there as asked.
    const ProgramResult written = runRedirected(
        {"run", "--source", "source.wav", "--target", "target.wav", "--error", "-", "--quiet"},
        "1<>out.wav");
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(readSound(path("out.wav")).frames(), 4000u);
}

}  // namespace
