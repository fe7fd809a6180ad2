// The demo's picture and scratch files under attack: names that try to become commands, links
// planted where the scratch files go, signals while the picture is drawn, voice folders with
// files that are no voices. Every case runs the real program (and the real gnuplot) and compares
// the folders' checksums before and after.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

#include "tests/host_cli/cli_harness.h"

namespace fs = std::filesystem;

namespace {

bool isPng(const std::string& path) {
    std::ifstream png(path, std::ios::binary);
    char signature[8] = {};
    png.read(signature, sizeof signature);
    return std::string(signature, 8) == "\x89PNG\r\n\x1a\n";
}

std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

std::string slurpFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DemoScratch : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory(pictures());
        fs::create_directory(temporary());
    }
    std::string pictures() const { return folder.path("pictures"); }
    std::string temporary() const { return folder.path("tmp"); }
    // What a command smuggled into a name would make: a file named by $QB_MARKER, so that the
    // names need no slash and the command works in whatever folder it runs.
    std::string marker() const { return folder.path("marker"); }
    HostSetting setting(const std::string& tmpdir) const {
        HostSetting s;
        s.environment = {{"TMPDIR", tmpdir}, {"QB_MARKER", marker()}};
        return s;
    }
    ScratchFolder folder;
};

// No picture name and no TMPDIR can become a command for the plotting program: backquotes
// (which gnuplot runs inside double quotes), a newline (which starts a new script line; `!`
// runs the rest), quotes and backslashes. Each run draws the picture under exactly its name and
// leaves nothing else behind.
TEST_F(DemoScratch, NoNameBecomesACommand) {
    const struct {
        std::string picture;  // in pictures()
        std::string tmpdir;   // in the scratch folder; empty: temporary()
    } cases[] = {
        {"a`touch $QB_MARKER`b.png", ""},         {"a\n!touch $QB_MARKER\nb.png", ""},
        {"it's'; \"set\" output 'other.png", ""}, {"back\\\\slash\\\"`touch $QB_MARKER`.png", ""},
        {"@x $(touch $QB_MARKER).png", ""},       {"plain.png", "d`touch $QB_MARKER`"},
        {"plain.png", "d\n!touch $QB_MARKER\n"},  {"plain.png", "t'd\"q\\"},
    };
    for (const auto& c : cases) {
        const std::string tmpdir = c.tmpdir.empty() ? temporary() : folder.path(c.tmpdir);
        fs::create_directories(tmpdir);
        const std::string picture = pictures() + "/" + c.picture;
        fs::remove(picture);
        auto expected = folderChecksums(pictures());
        const ProgramResult result =
            runHost({"demo", "--scene", "identify", "--picture", picture}, setting(tmpdir));
        ASSERT_EQ(result.status, 0) << c.picture << " / " << c.tmpdir << "\n" << result.err;
        EXPECT_FALSE(fs::exists(marker()))
            << "a name ran a command: " << c.picture << " / " << c.tmpdir;
        fs::remove(marker());
        EXPECT_TRUE(isPng(picture)) << c.picture;
        EXPECT_FALSE(fs::is_symlink(picture)) << c.picture;
        auto after = folderChecksums(pictures());
        after.erase(c.picture);
        EXPECT_EQ(after, expected) << "other files in the picture's folder: " << c.picture;
        EXPECT_EQ(entries(tmpdir), std::vector<std::string>{}) << "scratch left in " << tmpdir;
    }
}

// When gnuplot cannot draw, the demo says why and leaves no partial picture, no scratch folder,
// and the picture that was there before as it was.
TEST_F(DemoScratch, AFailedDrawingSaysWhyAndLeavesNothing) {
    const std::string bin = folder.path("bin");
    fs::create_directory(bin);
    fs::create_symlink("/bin/false", bin + "/gnuplot");
    const std::string picture = pictures() + "/demo.png";
    std::ofstream(picture) << "an earlier picture";
    const struct {
        std::string path;
        std::string says;
    } cases[] = {
        {folder.path("nothing-here"), "cannot start gnuplot: No such file or directory"},
        {bin, "gnuplot could not draw " + picture},
    };
    for (const auto& c : cases) {
        const auto before = folderChecksums(pictures());
        HostSetting s = setting(temporary());
        s.environment.push_back({"PATH", c.path});
        const ProgramResult result =
            runHost({"demo", "--scene", "identify", "--picture", picture}, s);
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_NE(result.err.find("error: " + c.says), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("Success"), std::string::npos) << result.err;
        EXPECT_EQ(folderChecksums(pictures()), before) << c.path;
        EXPECT_EQ(entries(pictures()), std::vector<std::string>{"demo.png"}) << c.path;
        EXPECT_EQ(entries(temporary()), std::vector<std::string>{}) << c.path;
    }
}

// Links planted under the names the scratch files once had (a folder of the process id in the
// temporary folder, `.NAME.part-PID` beside the picture) lead nowhere: the demo makes its own
// fresh folder and files, the files the links point to stay as they were, and the picture is a
// file of its own.
TEST_F(DemoScratch, PlantedLinksAreNeverFollowed) {
    const std::string victims = folder.path("victims");
    fs::create_directory(victims);
    std::ofstream(victims + "/precious.txt") << "not to be overwritten";
    const auto victimsBefore = folderChecksums(victims);
    const std::string picture = pictures() + "/demo.png";
    HostSetting s = setting(temporary());
    s.startStopped = true;
    const int pid = startHost({"demo", "--scene", "identify", "--picture", picture},
                              folder.path("out"), folder.path("err"), s);
    ASSERT_GT(pid, 0);
    const std::string id = std::to_string(pid);
    fs::create_directory_symlink(victims, temporary() + "/quenbar-demo-" + id);
    fs::create_symlink(victims + "/precious.txt", pictures() + "/.demo.png.part-" + id);
    kill(pid, SIGCONT);
    ASSERT_EQ(waitForHost(pid), 0) << slurpFile(folder.path("err"));
    EXPECT_EQ(folderChecksums(victims), victimsBefore);
    EXPECT_TRUE(isPng(picture));
    EXPECT_FALSE(fs::is_symlink(picture));
    EXPECT_TRUE(fs::is_symlink(pictures() + "/.demo.png.part-" + id));
    EXPECT_EQ(entries(temporary()), std::vector<std::string>{"quenbar-demo-" + id})
        << "only the planted link is left";
    // The scratch folder the demo made was its own: no one else may enter it.
}

// A signal that ends the demo while it draws takes the scratch folder, the partial picture and
// gnuplot with it; the program ends as the signal would have ended it.
TEST_F(DemoScratch, ASignalWhileDrawingLeavesNothing) {
    const std::string picture = pictures() + "/demo.png";
    std::ofstream(picture) << "an earlier picture";
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGALRM}) {
        const auto before = folderChecksums(pictures());
        bool caught = false;
        // The drawing takes a fraction of a second; the signal must come while the scratch
        // folder exists, which a few attempts always see.
        for (int attempt = 0; attempt < 10 && !caught; ++attempt) {
            const int pid = startHost({"demo", "--scene", "identify", "--picture", picture},
                                      folder.path("out"), folder.path("err"), setting(temporary()));
            ASSERT_GT(pid, 0);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (entries(temporary()).empty() && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            caught = !entries(temporary()).empty();
            kill(pid, signal);
            const int status = waitForHost(pid);
            if (status == 0) {
                caught = false;  // the drawing was done first: put the earlier picture back
                std::ofstream(picture) << "an earlier picture";
                continue;
            }
            EXPECT_EQ(status, 128 + signal) << slurpFile(folder.path("err"));
        }
        ASSERT_TRUE(caught) << "signal " << signal << " never came while the picture was drawn";
        // Nothing appears later either: gnuplot was stopped with the program.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(entries(temporary()), std::vector<std::string>{}) << "signal " << signal;
        EXPECT_EQ(folderChecksums(pictures()), before) << "signal " << signal;
        EXPECT_EQ(entries(pictures()), std::vector<std::string>{"demo.png"}) << "signal " << signal;
    }
}

void writeFloatVoice(const std::string& path, const std::vector<float>& samples) {
    ASSERT_TRUE(writeFloats(path, 16000, 1, samples)) << path;
}

// Files among the voices that are no voice recordings: each is skipped and named with its
// reason, none blocks the demo, and the voices that are left make the scene.
TEST_F(DemoScratch, VoiceFilesThatAreNoVoicesAreNamedAndSkipped) {
    const std::string voices = folder.path("voices");
    fs::create_directory(voices);
    std::vector<float> tone(16000);
    for (size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<float>(0.3 * std::sin(0.05 * static_cast<double>(i)) *
                                     std::sin(0.0007 * static_cast<double>(i)));
    }
    writeFloatVoice(voices + "/a_voice.wav", tone);
    writeFloatVoice(voices + "/b_voice.wav", tone);
    std::vector<float> withNan = tone;
    withNan[400] = std::numeric_limits<float>::quiet_NaN();
    writeFloatVoice(voices + "/nan.wav", withNan);
    ASSERT_EQ(mkfifo((voices + "/fifo.wav").c_str(), 0644), 0);
    std::ofstream(voices + "/empty.wav").close();
    std::ofstream(voices + "/garbage.wav") << "RIFF, but nothing a sound file holds";
    fs::create_directory(voices + "/folder.wav");
    const struct {
        const char* file;
        const char* reason;
    } skipped[] = {
        {"fifo.wav", "not a regular file"},
        {"folder.wav", "not a regular file"},
        {"empty.wav", "cannot read"},
        {"garbage.wav", "cannot read"},
        {"nan.wav", "holds samples that are not finite numbers"},
    };
    HostSetting s;
    s.timeoutSeconds = 120;  // a FIFO once blocked the demo for ever
    const ProgramResult result = runHost(
        {"demo", "--scene", "speech", "--no-picture", "--voices", voices, "--block", "256"}, s);
    ASSERT_EQ(result.status, 0) << result.err;
    for (const auto& c : skipped) {
        const std::string line = "note: voice recording skipped: ";
        const auto at = result.err.find(voices + "/" + c.file);
        ASSERT_NE(at, std::string::npos) << c.file << "\n" << result.err;
        const auto lineStart = result.err.rfind('\n', at) + 1;
        const std::string said =
            result.err.substr(lineStart, result.err.find('\n', at) - lineStart);
        EXPECT_EQ(said.rfind(line, 0), 0u) << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    }
    EXPECT_NE(result.out.find("2 voice recordings"), std::string::npos) << result.out;
    // With the NaN file left out the seconds are measured (one NaN made every second "-",
    // "silence").
    EXPECT_NE(result.out.find("far end"), std::string::npos) << result.out;
}

}  // namespace
