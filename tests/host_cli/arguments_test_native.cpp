// What quenbar-host says about bad arguments and unusable files: one line, non-zero status.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <fstream>

#include "tests/host_cli/cli_harness.h"

namespace {

// Starts quenbar-host with bad command lines, unusable files and help requests, then checks the
// exit status and the text on both output streams. The ArgumentErrors fixture writes the input
// files first, and its run helper extends a complete `run` command line, so a case can add just
// the option under test. Failures that are not usage errors must give a single line, which
// lineCount checks by counting newlines; an unfinished last line is not counted. The Usage and
// Help tests need no input files and call runHost directly.
size_t lineCount(const std::string& text) {
    size_t lines = 0;
    for (char c : text) lines += c == '\n' ? 1 : 0;
    return lines;
}

// Holds the input files that the cases refer to. GoogleTest builds a new fixture object for each
// test, so SetUp writes them again every time.
class ArgumentErrors : public ::testing::Test {
  protected:
    void SetUp() override {
        // One sound is written twice: a.wav at the default rate, which the rate test below expects
        // to be 8000 Hz, then fast.wav with the same 800 zeros at 16000 Hz. The rate must be
        // changed after the first write, or the two files would not differ.
        TestSound sound;
        sound.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        sound.samples.assign(800, 0);
        writeSound(folder.path("a.wav"), sound);
        sound.sampleRate = 16000;
        writeSound(folder.path("fast.wav"), sound);
        // The name promises a sound but the content is plain text, so the failure has to come from
        // reading the file. The temporary stream is closed at the end of the statement, which puts
        // the bytes on disk before the program starts.
        std::ofstream(folder.path("text.wav")) << "not a sound file\n";
        std::ofstream(folder.path("short.state")) << "abc";
    }
    // Returns a `run` command line with all its required options, a.wav serving as both source and
    // target, followed by the given extras. The error a case provokes then comes from the extras
    // and not from a missing option.
    std::vector<std::string> run(std::vector<std::string> more) const {
        std::vector<std::string> arguments = {
            "run",     "--source",          folder.path("a.wav"), "--target", folder.path("a.wav"),
            "--error", folder.path("e.wav")};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
    ScratchFolder folder;
};

// The exit status rule: 2 for a bad command line (the error, then the usage, on standard error),
// 1 for a run that failed on a file or the module (one line). A signal's 128 + n is in
// interrupted_run_test_native.cpp.
TEST_F(ArgumentErrors, EachSaysWhatAndExitsByTheRule) {
    constexpr int kUsage = 2, kFailed = 1;
    // `says` must occur in the first line of standard error. The status depends on what is needed
    // to see the mistake: `--channel -1` is wrong on any file and gives 2, while `--channel 1`
    // depends on the recording and gives 1. Some rows also pin an order of checks: in the
    // \"refusing to overwrite\" row the sample rates differ too, so the overwrite check must come
    // first, and the misspelt `rn` must be reported although a.wav is no module.
    const struct {
        std::vector<std::string> arguments;
        const char* says;
        int status;
    } cases[] = {
        {{"frobnicate"},
         "the subcommands are info, demo, run, cancel, scenes and validate",
         kUsage},
        {{"--module", folder.path("a.wav"), "rn"}, "'rn' is not a subcommand", kUsage},
        {{"--bogus"}, "--bogus", kUsage},
        {{"info", "--bogus"}, "--bogus", kUsage},
        {{"validate", "--strictness", "11"}, "11", kUsage},
        {{"validate", "--group", "kitchen"}, "kitchen", kUsage},
        {{"run", "--source", folder.path("a.wav")}, "--target", kUsage},
        {run({"--samples", "int12"}), "int12", kUsage},
        {run({"--block", "1000"}), "power of two", kUsage},
        {run({"--block", "0"}), "power of two", kUsage},
        {run({"--block", "many"}), "many", kUsage},
        {run({"--mu", "fast"}), "fast", kUsage},
        {{"run", "--source", "-", "--target", "-", "--error", folder.path("e.wav")},
         "both want standard input",
         kUsage},
        {run({"--truth", "-"}), "--truth cannot read standard input", kUsage},
        {{"run", "--source", folder.path("a.wav"), "--target", folder.path("a.wav"), "--error",
          folder.path("e.ogg"), "--error-subtype", "pcm16"},
         "--error-subtype pcm16 does not apply to .ogg",
         kUsage},
        {{"run", "--source", folder.path("a.wav"), "--target", folder.path("a.wav"), "--error",
          folder.path("e.mp9")},
         "'.mp9' is no sound file format this program writes (wav, flac, aiff, aif, au, caf, "
         "w64, rf64, ogg, opus)",
         kUsage},
        {run({"--error-format", "au"}), "--error-format is for --error -", kUsage},
        {run({"--error-format", "mp9"}), "mp9", kUsage},
        {{"run", "--source", folder.path("a.wav"), "--target", "-", "--error",
          folder.path("e.wav")},
         "cannot read standard input",
         kFailed},
        {run({"--mu", "1"}), "outside the module's range 0 .. 0.9999999999", kUsage},
        {run({"--delay", "11"}), "outside the module's range 0 .. 10", kUsage},
        {run({"--channel", "1"}), "channel", kFailed},
        {run({"--channel", "-1"}), "channel", kUsage},
        {run({"--taps", folder.path("taps.txt")}), ".wav or .csv", kUsage},
        {run({"--state", folder.path("short.state")}), "not a saved state", kFailed},
        {run({"--state", folder.path("missing.state")}), "missing.state", kFailed},
        {{"run", "--source", folder.path("missing.wav"), "--target", folder.path("a.wav"),
          "--error", folder.path("e.wav")},
         "missing.wav",
         kFailed},
        {{"run", "--source", folder.path("a.wav"), "--target", folder.path("text.wav"), "--error",
          folder.path("e.wav")},
         "text.wav",
         kFailed},
        {{"run", "--source", folder.path("fast.wav"), "--target", folder.path("a.wav"), "--error",
          folder.path("e.wav")},
         "sample rates differ",
         kFailed},
        {{"run", "--source", folder.path("a.wav"), "--target", folder.path("a.wav"), "--error",
          folder.path("no/such/folder/e.wav")},
         "no/such/folder",
         kFailed},
        {{"run", "--source", folder.path("a.wav"), "--target", folder.path("fast.wav"), "--error",
          folder.path("fast.wav")},
         "refusing to overwrite",
         kFailed},
        {{"demo", "--scene", "kitchen"}, "kitchen", kUsage},
        {{"demo", "--block", "3"}, "power of two", kUsage},
        {{"demo", "--mu", "2"}, "outside the module's range 0 .. 0.9999999999", kUsage},
        {{"info", "--module", folder.path("none.so")}, "none.so", kFailed},
        {{"info", "--module", folder.path("a.wav")}, "a.wav", kFailed},
        {{"validate", "--module", folder.path("a.wav")}, "a.wav", kFailed},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.arguments) shown += a + " ";
        const ProgramResult result = runHost(c.arguments);
        EXPECT_EQ(result.status, c.status) << shown << "\n" << result.err;
        // Without a newline, find returns npos and substr takes the whole text, so a message with
        // no line end is still searched.
        const std::string firstLine = result.err.substr(0, result.err.find('\n'));
        EXPECT_NE(firstLine.find(c.says), std::string::npos) << shown << "\n" << result.err;
        if (c.status == kUsage) {
            // The leading newline requires the usage to start on a line of its own, below the
            // error.
            EXPECT_NE(result.err.find("\nUsage: quenbar-host"), std::string::npos) << shown << "\n"
                                                                                   << result.err;
        } else {
            EXPECT_EQ(lineCount(result.err), 1u) << shown << "\n" << result.err;
        }
        // Errors belong on standard error, so whatever reads the program's output through a pipe
        // gets nothing from a failed call.
        EXPECT_EQ(result.out, "") << shown;
    }
}

// A subcommand's usage names what it needs; the program's names the subcommands.
TEST(Usage, NamesTheRequiredOptionsOrTheSubcommands) {
    const ProgramResult run = runHost({"run"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("Usage: quenbar-host run --source TEXT --target TEXT --error TEXT "
                           "[OPTIONS]\n'quenbar-host run --help' lists its options."),
              std::string::npos)
        << run.err;
    // A module is named but no subcommand is given: the missing subcommand must be the complaint,
    // not the module path.
    const ProgramResult none = runHost({"--module", "x"});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("The subcommands are info, demo, run, cancel, scenes and validate"),
              std::string::npos)
        << none.err;
}

TEST_F(ArgumentErrors, MismatchedRatesWriteNoErrorFile) {
    const ProgramResult result = runHost({"run", "--source", folder.path("fast.wav"), "--target",
                                          folder.path("a.wav"), "--error", folder.path("e.wav")});
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err.find("16000 Hz"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("8000 Hz"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(folder.path("e.wav")));
}

// With no arguments the help text counts as an error: status 2 and standard error, whereas an
// explicit --help gives status 0 and standard output.
TEST(Help, ABareCallPrintsTheUsageOnStandardErrorAsAUsageError) {
    const ProgramResult result = runHost({});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    for (const char* text : {"Usage: quenbar-host", "run", "demo", "info", "validate"}) {
        EXPECT_NE(result.err.find(text), std::string::npos) << text << "\n" << result.err;
    }
}

// --help states the exit status rule and gives examples; --help-man is the same help in the
// dialect the man page is made from (tests/host_cli/install_check.sh reads the page itself).
TEST(Help, StatesTheExitStatusAndGivesExamples) {
    const ProgramResult help = runHost({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* text : {"Exit status:\n  0       success\n  1       the run failed",
                             "\n  2       a bad command line", "\n  128+n   ended by signal n",
                             "Examples:\n", "    $ quenbar-host run --source far.wav"}) {
        EXPECT_NE(help.out.find(text), std::string::npos) << text << "\n" << help.out;
    }
    const ProgramResult manual = runHost({"--help-man"});
    EXPECT_EQ(manual.status, 0);
    // The headings stand between asterisks here, which sets this output apart from the plain
    // --help text.
    for (const char* text : {"*Subcommands*\n", "\nrun:\n  streams two recordings",
                             "*Exit status*\n  0       success", "Examples:\n"}) {
        EXPECT_NE(manual.out.find(text), std::string::npos) << text << "\n" << manual.out;
    }
}

TEST(Help, VersionIsTheProjects) {
    const ProgramResult version = runHost({"--version"});
    EXPECT_EQ(version.status, 0);
    // Compares the whole output, newline included, so that scripts can rely on one line of exactly
    // this form.
    EXPECT_EQ(version.out, std::string("quenbar-host ") + QUENBAR_VERSION + "\n");
    const ProgramResult info = runHost({"info"});
    // `info` must carry the same version string as --version.
    EXPECT_NE(info.out.find(std::string("host:     quenbar-host ") + QUENBAR_VERSION),
              std::string::npos)
        << info.out;
}

TEST(Help, EverySubcommandHasIt) {
    // The first element spells out its type because the loop cannot deduce one from bare braces;
    // the others are converted to it.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--help"},
                                                      {"run", "--help"},
                                                      {"demo", "--help"},
                                                      {"info", "--help"}}) {
        const ProgramResult result = runHost(arguments);
        EXPECT_EQ(result.status, 0) << arguments.front();
        EXPECT_NE(result.out.find("--module"), std::string::npos) << result.out;
    }
    // The help must mention these options of `run`, so renaming or dropping one in the program
    // means changing this list too.
    const ProgramResult run = runHost({"run", "--help"});
    for (const char* option :
         {"--source", "--target", "--error", "--taps", "--block", "--mu", "--delay", "--samples",
          "--channel", "--state", "--save-state", "--source-channel", "--target-channel", "--truth",
          "--tail", "--error-subtype", "--json", "--quiet"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
}

}  // namespace
