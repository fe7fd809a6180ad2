// quenbar-host against hostile files and options: every case answers as its row says, and a
// refused run leaves every file of its folder as it was (checksums before and after) and adds
// none.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "tests/host_cli/cli_harness.h"

namespace {

constexpr int kPcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Builds the ten bytes of a saved state: the step size as a double in the machine's own byte
// order, then one byte each for the taps output and the normalisation. The flags are taken
// unchecked, so a test can write values other than 0 and 1.
std::vector<uint8_t> stateBytes(double mu, uint8_t taps, uint8_t norm) {
    std::vector<uint8_t> bytes(10);
    std::memcpy(bytes.data(), &mu, sizeof mu);
    bytes[8] = taps;
    bytes[9] = norm;
    return bytes;
}

// Only for failure messages: the words are joined without quoting, so the text is not a command
// line to paste into a shell.
std::string shown(const std::vector<std::string>& arguments) {
    std::string text;
    for (const auto& a : arguments) text += a + " ";
    return text;
}

// Fills a fresh folder with two good recordings and a set of files that are each wrong in one way.
// GoogleTest builds a new fixture object for each test, so no test sees another's outputs. The
// helpers put argument lists together, and expectRefused compares the whole folder around a run,
// so whatever a case needs must exist before it is called.
class Hostile : public ::testing::Test {
  protected:
    void SetUp() override {
        const TestScene scene = makeTestScene(4000, kPcm16);
        writeSound(path("source.wav"), scene.source);
        writeSound(path("target.wav"), scene.target);
        // The samples are those of source.wav and only the stated rate is doubled, so the rate is
        // what sets this file apart from a source that is accepted.
        TestSound fast = scene.source;
        fast.sampleRate *= 2;
        writeSound(path("fast.wav"), fast);
        // Serves twice: as the detour in "sub/../target.wav", and as a folder given where a file
        // is expected.
        std::filesystem::create_directory(path("sub"));
        // A hard link is a second name for the same file, and nothing in the path tells so;
        // comparing names, even resolved ones, would not find it. The symbolic link below does
        // resolve to its target's path.
        std::filesystem::create_hard_link(path("source.wav"), path("source-link.wav"));
        std::filesystem::create_symlink(path("target.wav"), path("target-symlink.wav"));
        // The last two bytes, 0x37 and 0xd2, are the 55 and 210 that OddStatesRunWithAWarning
        // expects to see printed.
        writeBytes(path("random.state"),
                   {0x3b, 0x91, 0x07, 0xee, 0x5c, 0x12, 0xa4, 0x40, 0x37, 0xd2});
        // Ten bytes each, so these two pass as saved states by their size and only the step size
        // is odd.
        writeBytes(path("nan.state"), stateBytes(std::nan(""), 1, 1));
        writeBytes(path("two.state"), stateBytes(2.0, 0, 1));
        writeBytes(path("short.state"), {1, 2, 3});
        // 5 GiB that take no room: the size alone must refuse it.
        std::ofstream(path("big.state")).close();
        // 5 << 30 is 5368709120, the byte count the refusal must print. It is also more than 32
        // bits hold: cut to 32 bits it would read 1073741824. The ull suffix keeps the shift
        // itself from overflowing an int.
        std::filesystem::resize_file(path("big.state"), 5ull << 30);
        std::ofstream(path("notes.txt")) << "not a sound file\n";
        TestSound response;
        response.format = SF_FORMAT_WAV | SF_FORMAT_DOUBLE;
        // Sixteen zeros are enough: the file is only named as --truth and as --taps at once, and
        // the run must be refused for that.
        response.samples.assign(16, 0);
        writeSound(path("h.wav"), response);
        // The module file cut short: its headers name segments beyond its end.
        std::ifstream module(QUENBAR_MODULE_FILE, std::ios::binary);
        std::vector<char> bytes(
            static_cast<size_t>(std::filesystem::file_size(QUENBAR_MODULE_FILE)));
        module.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // The first third keeps the start of the file, so it is still recognised as a shared
        // object and the refusal has to come from the missing rest, not from an unknown file type.
        bytes.resize(bytes.size() / 3);
        std::ofstream(path("truncated.so"), std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A voice folder with one recording whose header says 1 Hz.
        std::filesystem::create_directory(path("voices"));
        // The samples are ordinary and not silent: 1 << 20 on the 32-bit scale is 16 as a 16-bit
        // value. That leaves the rate as the odd thing about the recording.
        TestSound slow;
        slow.sampleRate = 1;
        slow.format = kPcm16;
        slow.samples.assign(400, 1 << 20);
        writeSound(path("voices/slow.wav"), slow);
    }
    std::string path(const std::string& name) const { return folder.path(name); }
    // The two recordings, then `more`.
    std::vector<std::string> files(std::vector<std::string> more) const {
        // No command name is put in front, so that one table row can serve both `run` and
        // `cancel`.
        std::vector<std::string> arguments = {"--source", path("source.wav"), "--target",
                                              path("target.wav")};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
    // Supplies --error as well, so a row names only the option it is about; `run` below leaves
    // --error to the row.
    std::vector<std::string> cancel(std::vector<std::string> more) const {
        std::vector<std::string> arguments = files({"--error", path("e.wav")});
        arguments.insert(arguments.begin(), "cancel");
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
    std::vector<std::string> run(std::vector<std::string> more) const {
        std::vector<std::string> arguments = {"run", "--source", path("source.wav"), "--target",
                                              path("target.wav")};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
    // A run that must be refused: non-zero, one line naming the problem (for a bad command
    // line, status 2, the usage after it), nothing on stdout, no file changed, added or removed.
    void expectRefused(const std::vector<std::string>& arguments, const std::string& says) {
        // Taken right before the run, so that files made by SetUp or by an earlier case count as
        // already there.
        const auto before = folderChecksums(folder.root());
        const ProgramResult result = runHost(arguments);
        // A failure status of its own, not a crash.
        EXPECT_NE(result.status, 0) << shown(arguments) << "\n" << result.err;
        // A shell reports a program killed by a signal as 128 plus the signal's number, for
        // example 139 for a segmentation fault (11).
        EXPECT_LT(result.status, 128) << shown(arguments) << "\n" << result.err;
        // The newline belongs to the first line, so `rest` starts exactly at the second. Without
        // any newline, npos + 1 wraps to 0 and the first line is empty, which fails the check for
        // `says`.
        const std::string firstLine = result.err.substr(0, result.err.find('\n') + 1);
        EXPECT_NE(firstLine.find(says), std::string::npos) << shown(arguments) << "\n"
                                                           << result.err;
        const std::string rest = result.err.substr(firstLine.size());
        if (result.status == 2) {
            EXPECT_EQ(rest.rfind("Usage: quenbar-host ", 0), 0u) << result.err;
        } else {
            // With any status but 2 the one line must be all of the error output; a second message
            // or a stray library warning fails the case.
            EXPECT_EQ(rest, "") << result.err;
        }
        EXPECT_EQ(result.out, "") << shown(arguments);
        // The maps are compared by name and checksum, so a new file, a missing one and a changed
        // one all show, and so would an output begun and left behind.
        EXPECT_EQ(folderChecksums(folder.root()), before) << shown(arguments);
    }
    ScratchFolder folder;
};

// The files that `run` and `cancel` refuse alike, by their shared checks: every row for both
// commands, except the saved states, which only `run` takes.
TEST_F(Hostile, FilesThatARunMustRefuse) {
    // `says` is a fragment to be found in the first error line. Rows that could fail for several
    // reasons carry a longer one, so that a refusal for the wrong reason does not pass.
    const struct {
        std::vector<std::string> arguments;  // after the command's name
        std::string says;
        bool runOnly = false;
    } cases[] = {
        // Outputs naming inputs, by name, hard link, symbolic link and a detour.
        {files({"--error", path("e.wav"), "--taps", path("source.wav")}),
         "--taps " + path("source.wav") + " is the file --source reads"},
        {files({"--error", path("e.wav"), "--taps", path("target.wav")}), "is the file --target"},
        {files({"--error", path("e.wav"), "--save-state", path("source.wav")}),
         "--save-state " + path("source.wav") + " is the file --source reads", true},
        {files({"--error", path("e.wav"), "--save-state", path("target.wav")}),
         "is the file --target reads", true},
        {files({"--error", path("source-link.wav")}), "is the file --source reads"},
        {files({"--error", path("target-symlink.wav")}), "is the file --target reads"},
        {files({"--error", path("sub/../target.wav")}), "is the file --target reads"},
        {files({"--error", path("e.wav"), "--truth", path("h.wav"), "--taps", path("h.wav")}),
         "is the file --truth reads"},
        {files({"--error", path("e.wav"), "--state", path("nan.state"), "--save-state",
                path("nan.state")}),
         "is the file --state reads", true},
        // Outputs naming each other.
        {files({"--error", path("e.wav"), "--taps", path("e.wav")}), "name the same file"},
        {files({"--error", path("e.wav"), "--taps", path("t.csv"), "--save-state",
                path("sub/../t.csv")}),
         "name the same file", true},
        // State files that are no saved state, refused before a byte is read.
        {files({"--error", path("e.wav"), "--state", path("sub")}), "is not a regular file", true},
        {files({"--error", path("e.wav"), "--state", "/dev/zero"}), "is not a regular file", true},
        {files({"--error", path("e.wav"), "--state", path("big.state")}),
         "not a saved state (5368709120 bytes, expected 10)", true},
        {files({"--error", path("e.wav"), "--state", path("short.state")}),
         "not a saved state (3 bytes", true},
        // Outputs that cannot be written, found before the run.
        {files({"--error", path("no/such/folder/e.wav")}), "no/such/folder"},
        {files({"--error", path("sub")}), "it is a folder"},
        {files({"--error", path("e.xyz")}), "no sound file format"},
        {files({"--error", path("e.flac"), "--error-subtype", "double"}),
         "cannot write the error as FLAC"},
        {files({"--error", path("e.wav"), "--taps", path("taps.txt")}), ".wav or .csv"},
        {files({"--error", "-", "--json"}), "both want standard output"},
        // Unusable inputs.
        {files({"--error", path("e.wav"), "--truth", path("notes.txt")}), "notes.txt"},
        {files({"--error", path("e.wav"), "--truth", path("missing.wav")}), "missing.wav"},
        {{"--source", path("sub"), "--target", path("target.wav"), "--error", path("e.wav")},
         "is not a regular file"},
        {{"--source", path("missing.wav"), "--target", path("target.wav"), "--error",
          path("e.wav")},
         "missing.wav"},
        {{"--source", path("notes.txt"), "--target", path("target.wav"), "--error", path("e.wav")},
         "notes.txt"},
        {{"--source", path("fast.wav"), "--target", path("target.wav"), "--error", path("e.wav")},
         "sample rates differ"},
        {{"--source", path("voices/slow.wav"), "--target", path("voices/slow.wav"), "--error",
          path("e.wav")},
         "has a sample rate of 1 Hz; recordings of 100 Hz or more are taken"},
        {files({"--error", path("e.wav"), "--source-channel", "1"}), "there is no channel 1"},
        {files({"--error", path("e.wav"), "--target-channel", "-2"}), "must not be negative"},
        {files({"--error", path("e.wav"), "--channel", "-1"}), "must not be negative"},
        {files({"--error", path("e.wav"), "--tail", "cut"}), "cut"},
        {files({"--error", path("e.wav"), "--error-subtype", "pcm8"}), "pcm8"},
    };
    for (const char* command : {"run", "cancel"}) {
        for (const auto& c : cases) {
            // Skipped rather than expected to fail: `cancel` would refuse the option itself, and
            // the row's message would not match.
            if (c.runOnly && std::string(command) != "run") continue;
            std::vector<std::string> arguments = {command};
            arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
            expectRefused(arguments, c.says);
        }
    }
    // These rows bring their own command name, because `demo` and `info` take other arguments than
    // the two commands above.
    for (const auto& [arguments, says] :
         std::initializer_list<std::pair<std::vector<std::string>, std::string>>{
             {{"demo", "--picture", path("no/such/folder/demo.png")}, "no/such/folder"},
             // Module files checked before they are loaded.
             {{"info", "--module", path("truncated.so")}, "the file is damaged or cut short"},
             {{"info", "--module", path("sub")}, "not a regular file"},
             {{"info", "--module", path("notes.txt")}, "neither an ELF shared object nor a DLL"},
         }) {
        expectRefused(arguments, says);
    }
}

TEST_F(Hostile, OptionsOutsideTheModulesRangesAreRefusedTheSameWayEverywhere) {
    // The texts are shared between the rows of `run` and `demo`, so both commands must word the
    // refusal alike. The upper bound lies just below 1, which is why --mu 1 is refused here, while
    // the filter's range for `cancel` includes 1.
    const std::string mu = "outside the module's range 0 .. 0.9999999999";
    const std::string delay = "outside the module's range 0 .. 10";
    // 33554432 is 2 to the 25th. The rows try both ways to miss: 3 is in range but no power of
    // two, and 67108864, 2 to the 26th, is a power of two but too large.
    const std::string block = "not a power of two from 1 to 33554432";
    const struct {
        std::vector<std::string> arguments;
        std::string says;
    } cases[] = {
        {run({"--error", path("e.wav"), "--mu", "2"}), "--mu 2 is " + mu},
        {run({"--error", path("e.wav"), "--mu", "-1"}), "--mu -1 is " + mu},
        {run({"--error", path("e.wav"), "--mu", "nan"}), "--mu nan is " + mu},
        {run({"--error", path("e.wav"), "--mu", "1"}), "--mu 1 is " + mu},
        {run({"--error", path("e.wav"), "--delay", "-1"}), "--delay -1 is " + delay},
        {run({"--error", path("e.wav"), "--delay", "100000"}), "--delay 100000 is " + delay},
        {run({"--error", path("e.wav"), "--block", "3"}), block},
        {run({"--error", path("e.wav"), "--block", "67108864"}), block},
        {{"demo", "--mu", "2"}, "--mu 2 is " + mu},
        {{"demo", "--mu", "-1"}, "--mu -1 is " + mu},
        {{"demo", "--block", "3"}, block},
        // cancel runs the engine's filter, whose step size may reach 1.
        {cancel({"--mu", "1.5"}), "--mu 1.5 is outside the filter's range 0 .. 1"},
        {cancel({"--mu", "-1"}), "--mu -1 is outside the filter's range 0 .. 1"},
        {cancel({"--mu", "nan"}), "--mu nan is outside the filter's range 0 .. 1"},
        {cancel({"--delay", "11"}), "--delay 11 is outside the filter's range 0 .. 10"},
        {cancel({"--length", "3"}), "--length 3 is not a power of two from 1 to 33554432"},
        {cancel({"--length", "67108864"}), "--length 67108864 is not a power of two"},
        {cancel({"--control", "fast"}), "fast"},
        {cancel({"--block", "1024"}), "--block"},
    };
    for (const auto& c : cases) expectRefused(c.arguments, c.says);
}

// A state file is shown as read, warned about when its step size is not one the module
// declares or its bytes are not a saved state's, and then loaded as a host would.
TEST_F(Hostile, OddStatesRunWithAWarning) {
    // `warning` is looked for on the error stream and `shows` in the summary on standard output,
    // where the state appears as the file holds it. For two.state the bytes 0 and 1 must read as
    // taps output off and normalisation on.
    const struct {
        const char* state;
        const char* warning;
        const char* shows;
    } cases[] = {
        {"nan.state", "the state's step size nan is not a finite number",
         "step size nan, taps output on, normalisation on"},
        {"two.state", "the state's step size 2 is outside the module's range",
         "step size 2, taps output off, normalisation on"},
        {"random.state", "is neither 0 nor 1: the file may not be a saved state",
         "taps output byte 55, normalisation byte 210"},
    };
    for (const auto& c : cases) {
        // e.wav is the one file the run may write, so it is taken out of both maps. From the
        // second case on it is already there from the case before; erasing a name that is missing
        // does nothing.
        auto inputs = folderChecksums(folder.root());
        inputs.erase("e.wav");
        const ProgramResult result =
            runHost(run({"--error", path("e.wav"), "--state", path(c.state)}));
        EXPECT_EQ(result.status, 0) << c.state << "\n" << result.err;
        EXPECT_NE(result.err.find(c.warning), std::string::npos) << c.state << "\n" << result.err;
        // The error output has to begin with the warning, so nothing may be printed ahead of it.
        EXPECT_EQ(result.err.rfind("warning: ", 0), 0u) << result.err;
        EXPECT_NE(result.out.find(c.shows), std::string::npos) << c.state << "\n" << result.out;
        // The step size the module used is reported, whatever the file said.
        EXPECT_NE(result.out.find("filter:  1024 taps, mu "), std::string::npos) << result.out;
        auto after = folderChecksums(folder.root());
        after.erase("e.wav");
        EXPECT_EQ(after, inputs) << c.state;
    }
    // JSON has no way to write NaN as a number, so the step size must come out as null, and the
    // warning has to appear inside the document as the first entry of its list.
    const ProgramResult json =
        runHost(run({"--error", path("e.wav"), "--state", path("nan.state"), "--json"}));
    EXPECT_NE(json.out.find("\"warnings\": [\n    \"the state's step size nan"), std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"mu\": null"), std::string::npos) << json.out;
}

TEST_F(Hostile, AVoiceRecordingAt1HzIsSkippedBeforeItIsRead) {
    // slow.wav is the only file among the voices. Skipping it leaves no recording at all, and the
    // demo must still end with status 0 on its synthetic signal.
    const ProgramResult result = runHost({"demo", "--scene", "speech", "--no-picture", "--voices",
                                          path("voices"), "--block", "256"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("slow.wav: sample rate 1 Hz"), std::string::npos) << result.err;
    EXPECT_NE(result.out.find("a synthetic speech-like signal stands in"), std::string::npos);
}

// A bare --module name is the file of that name in the current folder, checked and then loaded
// as that very file: the loader searches no path of its own (LD_LIBRARY_PATH) for another.
TEST_F(Hostile, ABareModuleNameLoadsTheFileThatWasChecked) {
    // Another shared object under the module's name: libsndfile, which exports no effect.
    Dl_info library{};
    // dladdr tells which loaded object holds an address; asked about a libsndfile function, it
    // gives that library's path without the test having to know where it is installed. It returns
    // 0 when it finds none, and the test stops there.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&sf_open), &library), 0);
    const std::string other = library.dli_fname;
    for (const char* place : {"cwd", "searched", "empty"})
        std::filesystem::create_directory(path(place));
    // The two places always hold different things, so the answer shows which one was loaded. In
    // the second and third rows the real module waits on the search path; a loader that went
    // looking would find it and succeed, so status 1 is the proof that it did not. The "./" in the
    // last message gives the name a slash, and dlopen searches no path for a name with one.
    const struct {
        std::string inFolder;      // copied to cwd/libQuenbar.so
        std::string onSearchPath;  // copied to searched/libQuenbar.so
        int status;
        std::string says;
    } cases[] = {
        {QUENBAR_MODULE_FILE, other, 0, "name:     Quenbar"},
        {other, QUENBAR_MODULE_FILE, 1, "does not export LoadEffect and GetInfoEffect"},
        {"", QUENBAR_MODULE_FILE, 1, "cannot load ./libQuenbar.so: No such file or directory"},
    };
    for (const auto& c : cases) {
        // Both places are set anew for each case. The removal comes first because copy_file fails
        // when the target exists; removing a missing file is no error. An empty `from` leaves the
        // place without a module.
        for (const auto& [from, to] : {std::pair{c.inFolder, path("cwd/libQuenbar.so")},
                                       {c.onSearchPath, path("searched/libQuenbar.so")}}) {
            std::filesystem::remove(to);
            if (!from.empty()) std::filesystem::copy_file(from, to);
        }
        HostSetting setting;
        // The bare name is looked up from the child's working folder, so the child must start in
        // cwd; the test's own folder does not change.
        setting.folder = path("cwd");
        // The dynamic loader reads this variable when a program starts, so it has to be in the
        // child's environment before exec and could not be set later.
        setting.environment = {{"LD_LIBRARY_PATH", path("searched")}};
        const ProgramResult result = runHost({"info", "--module", "libQuenbar.so"}, setting);
        EXPECT_EQ(result.status, c.status) << c.inFolder << "\n" << result.err;
        // The module's name is expected on standard output and the refusals on the error stream;
        // joining the two lets one check serve all rows.
        EXPECT_NE((result.out + result.err).find(c.says), std::string::npos)
            << c.inFolder << "\n"
            << result.out << result.err;
    }
}

}  // namespace
