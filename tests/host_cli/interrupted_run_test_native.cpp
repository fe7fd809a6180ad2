// Runs that cannot finish: a real signal sent to the program mid-run, a disk that fills up, a
// module that cannot allocate its block. None may leave an output behind or report success.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <thread>

#include "tests/host_cli/cli_harness.h"

namespace {

constexpr int kPcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

bool hasTemporary(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().find(".part-") != std::string::npos) return true;
    }
    return false;
}

// Waits up to 20 s for the run under test to make its first temporary file.
bool waitForTemporary(const std::string& folder) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!hasTemporary(folder) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return hasTemporary(folder);
}

std::string slurpFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Interrupted : public ::testing::Test {
  protected:
    ScratchFolder folder;
    ScratchFolder streams;
};

// Long enough that the signal comes while blocks stream: 30 s at 48 kHz in blocks of 4.
TEST_F(Interrupted, ASignalMidRunRemovesEveryTemporaryAndFails) {
    const TestScene scene = makeTestScene(48000 * 30, kPcm16);
    for (const auto& file : {"source.wav", "target.wav"}) {
        TestSound sound = std::string(file) == "source.wav" ? scene.source : scene.target;
        sound.sampleRate = 48000;
        writeSound(folder.path(file), sound);
    }
    // An error file from an earlier run: it must survive an interrupted one as it was.
    std::ofstream(folder.path("error.wav")) << "earlier result";
    // Every signal whose default action ends the program, not only the usual two.
    for (const int signal :
         {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU}) {
        const auto before = folderChecksums(folder.root());
        const int pid =
            startHost({"run", "--source", folder.path("source.wav"), "--target",
                       folder.path("target.wav"), "--error", folder.path("error.wav"), "--block",
                       "4", "--taps", folder.path("t.csv"), "--save-state", folder.path("s.state")},
                      streams.path("out"), streams.path("err"));
        ASSERT_GT(pid, 0);
        // The signal goes in once the run has made its temporaries.
        ASSERT_TRUE(waitForTemporary(folder.root())) << "the run made no temporary file";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(kill(pid, signal), 0);
        const int status = waitForHost(pid);
        EXPECT_EQ(status, 128 + signal) << slurpFile(streams.path("err"));
        EXPECT_NE(slurpFile(streams.path("err"))
                      .find("stopped by SIG" + std::string(sigabbrev_np(signal)) +
                            "; no output was written"),
                  std::string::npos)
            << slurpFile(streams.path("err"));
        EXPECT_EQ(slurpFile(streams.path("out")), "");
        EXPECT_FALSE(hasTemporary(folder.root()));
        EXPECT_EQ(folderChecksums(folder.root()), before) << "signal " << signal;
    }
}

// A stop signal while the run waits for a FIFO's reader (--taps naming a FIFO nobody reads):
// the wait ends with the signal's status and message, and the error from an earlier run stays.
TEST_F(Interrupted, ASignalWhileAFifoWaitsForItsReaderStopsTheRun) {
    const TestScene scene = makeTestScene(4000, kPcm16);
    writeSound(folder.path("source.wav"), scene.source);
    writeSound(folder.path("target.wav"), scene.target);
    std::ofstream(folder.path("error.wav")) << "earlier result";
    const std::string fifo = streams.path("taps.csv");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0) << std::strerror(errno);
    const auto before = folderChecksums(folder.root());
    const int pid = startHost(
        {"run", "--source", folder.path("source.wav"), "--target", folder.path("target.wav"),
         "--error", folder.path("error.wav"), "--taps", fifo, "--quiet"},
        streams.path("out"), streams.path("err"));
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitForTemporary(folder.root())) << "the run made no temporary file";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(waitForHost(pid), 128 + SIGTERM) << slurpFile(streams.path("err"));
    EXPECT_EQ(slurpFile(streams.path("err")), "error: stopped by SIGTERM; no output was written\n");
    EXPECT_FALSE(hasTemporary(folder.root()));
    EXPECT_EQ(folderChecksums(folder.root()), before);
}

// A signal the program was started with ignored (nohup, a background job) stays ignored: the
// run goes on to its end and puts its outputs in place.
TEST_F(Interrupted, ASignalIgnoredAtTheStartStaysIgnored) {
    const TestScene scene = makeTestScene(48000 * 10, kPcm16);
    writeSound(folder.path("source.wav"), scene.source);
    writeSound(folder.path("target.wav"), scene.target);
    HostSetting setting;
    setting.ignoredSignals = {SIGHUP};
    const int pid = startHost(
        {"run", "--source", folder.path("source.wav"), "--target", folder.path("target.wav"),
         "--error", folder.path("error.wav"), "--block", "4", "--quiet"},
        streams.path("out"), streams.path("err"), setting);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitForTemporary(folder.root())) << "the run made no temporary file";
    ASSERT_EQ(kill(pid, SIGHUP), 0);
    EXPECT_EQ(waitForHost(pid), 0) << slurpFile(streams.path("err"));
    EXPECT_EQ(readSound(folder.path("error.wav")).frames(), scene.target.frames());
    EXPECT_FALSE(hasTemporary(folder.root()));
}

// A small tmpfs fills up while the error is written: the reason is the system's, nothing is
// left on the disk, and the status is a failure. Mounting needs root; without it the case is
// skipped.
TEST_F(Interrupted, AFullDiskSaysWhyAndLeavesNothing) {
    const TestScene scene = makeTestScene(8000 * 8, kPcm16);
    writeSound(folder.path("source.wav"), scene.source);
    writeSound(folder.path("target.wav"), scene.target);
    const std::string disk = folder.path("disk");
    std::filesystem::create_directory(disk);
    if (geteuid() != 0 || mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "no small tmpfs: mounting one needs root (the full-disk case is not run)";
    }
    const ProgramResult result =
        runHost({"run", "--source", folder.path("source.wav"), "--target",
                 folder.path("target.wav"), "--error", disk + "/error.wav", "--block", "256"});
    const bool empty = std::filesystem::is_empty(disk);
    umount(disk.c_str());
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("cannot write " + disk + "/error.wav: No space left on device"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(empty) << "a partial output is left on the full disk";
}

// A Start that cannot allocate leaves every block unprocessed: that is an error, not perfect
// cancellation. The program runs under an address-space limit far below what 2^23 taps need.
TEST_F(Interrupted, AModuleWithoutMemoryForItsTapsIsAnError) {
#if defined(QUENBAR_SANITIZED)
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address-space limit";
#else
    const TestScene scene = makeTestScene(4000, kPcm16);
    writeSound(folder.path("source.wav"), scene.source);
    writeSound(folder.path("target.wav"), scene.target);
    for (const char* samples : {"play", "int16"}) {
        const pid_t pid = fork();
        if (pid == 0) {
            const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
            setrlimit(RLIMIT_AS, &limit);
            const int err = open(streams.path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, 2);
            execl(QUENBAR_HOST_PROGRAM, QUENBAR_HOST_PROGRAM, "run", "--source",
                  folder.path("source.wav").c_str(), "--target", folder.path("target.wav").c_str(),
                  "--error", folder.path("error.wav").c_str(), "--block", "8388608", "--samples",
                  samples, "--quiet", static_cast<char*>(nullptr));
            _exit(127);
        }
        EXPECT_EQ(waitForHost(pid), 1) << samples;
        EXPECT_EQ(slurpFile(streams.path("err")),
                  "error: the module did not process block 1; it may not have had memory for "
                  "8388608 taps\n")
            << samples;
        EXPECT_FALSE(std::filesystem::exists(folder.path("error.wav"))) << samples;
        EXPECT_FALSE(hasTemporary(folder.root())) << samples;
    }
#endif
}

}  // namespace
