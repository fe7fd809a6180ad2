// Where `run` and `cancel` may write: standard output, whatever it is redirected to, is compared
// with the inputs and the other outputs as any output is; an output that exists and is not a
// regular file is never replaced: a FIFO or a character device is written into as a stream,
// anything else is refused. Every case runs the real program for both commands, and a refused run
// leaves its folder as it was (checksums before and after).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sndfile.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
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

    // A reader of the FIFO `fifo` that copies what comes into `copy` (`cat fifo > copy`).
    int startReader(const std::string& fifo, const std::string& copy) const {
        const pid_t pid = fork();
        if (pid == 0) {
            const int out = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            execl("/bin/cat", "cat", fifo.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    }

    ScratchFolder folder;
    ScratchFolder streams;
};

bool isFifo(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// `--error -` redirected onto an input (the reproducer: `… --error - 1<>target.wav`), standard
// input and output redirected from and to one file, the report redirected onto an input, and
// standard output onto another output, and an output naming standard output by another path
// (/dev/stdout, /dev/fd/1) while the report goes there: each refused before anything is read or
// written.
TEST_F(OutputTargets, StandardOutputIsComparedWithTheInputsAndOutputs) {
    std::ofstream(path("t.csv")) << "index,tap\n";
    std::ofstream(path("report.txt"));  // empty, as `>report.txt` leaves it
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
        {{"--source", "source.wav", "--target", "target.wav", "--error", "e.wav", "--json",
          "--quiet"},
         "1<>source.wav",
         "standard output is the file --source reads (source.wav); refusing to overwrite it"},
        {{"--source", "source.wav", "--target", "target.wav", "--error", "-", "--taps", "t.csv"},
         "1<>t.csv",
         "--taps t.csv and --error - (standard output) name the same file; give each output its "
         "own"},
        // Standard output named by another path while the report goes to it: into a pipe the
        // report would land inside the error, into a file it would be lost.
        {{"--source", "source.wav", "--target", "target.wav", "--error", "/dev/stdout"},
         "> >(cat >/dev/null)",
         "--error /dev/stdout and standard output name the same file; give each output its own"},
        {{"--source", "source.wav", "--target", "target.wav", "--error", "/dev/stdout"},
         ">report.txt",
         "--error /dev/stdout and standard output name the same file; give each output its own"},
        {{"--source", "source.wav", "--target", "target.wav", "--error", "/dev/fd/1", "--json"},
         ">report.txt",
         "--error /dev/fd/1 and standard output name the same file; give each output its own"},
        {{"--source", "source.wav", "--target", "target.wav", "--error", "e.wav", "--save-state",
          "/dev/stdout", "--json"},
         "> >(cat >/dev/null)",
         "--save-state /dev/stdout and standard output name the same file; give each output its "
         "own"},
    };
    for (const char* command : {"run", "cancel"}) {
        for (const auto& c : cases) {
            const bool savesState = std::find(c.arguments.begin(), c.arguments.end(),
                                              "--save-state") != c.arguments.end();
            if (savesState && std::string(command) == "cancel") continue;  // run's option only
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

// A FIFO under --error, --taps or --save-state, with a reader at its other end: the reader gets
// the error as an AU stream (the samples a regular file gets), the taps and the state whole, and
// the FIFO is still a FIFO afterwards.
TEST_F(OutputTargets, AFifoIsWrittenIntoAsAStreamAndStaysAFifo) {
    for (const char* command : {"run", "cancel"}) {
        const std::vector<std::string> files = {command,    "--source",         path("source.wav"),
                                                "--target", path("target.wav"), "--quiet"};
        auto with = [&](std::vector<std::string> more) {
            std::vector<std::string> arguments = files;
            arguments.insert(arguments.end(), more.begin(), more.end());
            return arguments;
        };
        const bool run = std::string(command) == "run";
        std::vector<std::string> regular =
            with({"--error", path("regular.wav"), "--taps", path("regular.csv")});
        if (run) regular.insert(regular.end(), {"--save-state", path("regular.state")});
        ASSERT_EQ(runHost(regular).status, 0) << command;

        for (const char* name : {"error.wav", "taps.csv", "state"}) {
            ASSERT_EQ(mkfifo(path(name).c_str(), 0644), 0) << std::strerror(errno);
        }
        std::vector<std::string> fifos = {"error.wav", "taps.csv"};
        if (run) fifos.push_back("state");
        std::vector<int> readers;
        for (const std::string& fifo : fifos) {
            readers.push_back(startReader(path(fifo), streams.path(fifo + ".got")));
        }
        std::vector<std::string> streamed =
            with({"--error", path("error.wav"), "--taps", path("taps.csv")});
        if (run) streamed.insert(streamed.end(), {"--save-state", path("state")});
        HostSetting setting;
        setting.timeoutSeconds = 60;
        const ProgramResult result = runHost(streamed, setting);
        ASSERT_EQ(result.status, 0) << command << "\n" << result.err;
        EXPECT_EQ(result.err, "note: " + path("error.wav") +
                                  " is not a regular file; the error goes into it as AU\n");
        for (const int reader : readers) EXPECT_EQ(waitForHost(reader), 0) << command;

        const TestSound got = readSound(streams.path("error.wav.got"));
        EXPECT_EQ(got.format & SF_FORMAT_TYPEMASK, SF_FORMAT_AU) << command;
        EXPECT_EQ(got.samples, readSound(path("regular.wav")).samples) << command;
        EXPECT_EQ(slurpFile(streams.path("taps.csv.got")), slurpFile(path("regular.csv")));
        if (run) {
            EXPECT_EQ(slurpFile(streams.path("state.got")), slurpFile(path("regular.state")));
        }
        for (const char* name : {"error.wav", "taps.csv", "state"}) {
            EXPECT_TRUE(isFifo(path(name))) << command << " " << name;
            std::filesystem::remove(path(name));
        }
    }
}

// A stream output that fails when it is written into (/dev/full: every write runs out of space)
// is written before any regular output is renamed into place: the run fails and the error and
// taps from an earlier run are still there as they were.
TEST_F(OutputTargets, AStreamThatFailsLeavesEveryRegularOutputAsItWas) {
    std::ofstream(path("error.wav")) << "earlier error";
    std::ofstream(path("taps.csv")) << "earlier taps";
    const auto before = folderChecksums(folder.root());
    const ProgramResult result = runHost(
        {"run", "--source", path("source.wav"), "--target", path("target.wav"), "--error",
         path("error.wav"), "--taps", path("taps.csv"), "--save-state", "/dev/full", "--quiet"});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err, "error: cannot write /dev/full: No space left on device\n");
    EXPECT_EQ(folderChecksums(folder.root()), before);
}

// Outputs that are neither a regular file, a FIFO nor a character device: refused before the
// run, naming the path, and left as they were.
TEST_F(OutputTargets, AFolderASocketOrABlockDeviceIsRefused) {
    std::filesystem::create_directory(path("folder.wav"));
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = path("socket.wav");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
        << std::strerror(errno);
    // A block device node (the first loop device's numbers); made only where root may.
    const bool block = mknod(path("block.wav").c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0;
    const struct {
        std::string output;
        const char* option;
        std::string says;
    } cases[] = {
        {path("folder.wav"), "--error",
         "cannot write --error " + path("folder.wav") +
             ": it is a folder (an output is a regular file, a FIFO or a character device)"},
        {path("socket.wav"), "--error",
         "cannot write --error " + path("socket.wav") +
             ": it is a socket (an output is a regular file, a "
             "FIFO or a character device)"},
        {path("socket.wav"), "--taps",
         "cannot write --taps " + path("socket.wav") +
             ": it is a socket (an output is a regular file, a "
             "FIFO or a character device)"},
        {path("block.wav"), "--error",
         "cannot write --error " + path("block.wav") +
             ": it is a block device (an output is a regular "
             "file, a FIFO or a character device)"},
    };
    for (const char* command : {"run", "cancel"}) {
        for (const auto& c : cases) {
            if (c.output == path("block.wav") && !block) continue;
            std::vector<std::string> arguments = {
                command,   "--source",   path("source.wav"), "--target", path("target.wav"),
                "--error", path("e.wav")};
            if (std::string(c.option) == "--error") {
                arguments.back() = c.output;
            } else {
                arguments.insert(arguments.end(), {c.option, c.output});
            }
            const auto before = folderChecksums(folder.root());
            const ProgramResult result = runHost(arguments);
            EXPECT_EQ(result.status, 1) << command << " " << c.output << "\n" << result.err;
            EXPECT_EQ(result.err, "error: " + c.says + "\n") << command;
            EXPECT_EQ(folderChecksums(folder.root()), before) << command << " " << c.output;
        }
    }
    struct stat status {};
    EXPECT_TRUE(lstat(socketPath.c_str(), &status) == 0 && S_ISSOCK(status.st_mode));
    EXPECT_TRUE(std::filesystem::is_directory(path("folder.wav")));
    if (block) {
        EXPECT_TRUE(lstat(path("block.wav").c_str(), &status) == 0 && S_ISBLK(status.st_mode));
    }
    close(listening);
    if (!block) {
        std::cout << "note: no block device node could be made here; that row was left out\n";
    }
}

// --error /dev/null, as root, in a private mount namespace whose /dev is a tmpfs of its own with
// a null device made in it (the machine's /dev/null is never touched): the error goes into the
// device, and /dev/null is still the null device afterwards.
TEST_F(OutputTargets, DevNullIsWrittenIntoAndStaysTheNullDevice) {
    const std::string report = streams.path("namespace");
    const pid_t child = fork();
    if (child == 0) {
        FILE* out = std::fopen(report.c_str(), "w");
        const auto fail = [&](const char* step) {
            std::fprintf(out, "skip %s: %s\n", step, std::strerror(errno));
            std::fclose(out);
            _exit(0);
        };
        if (unshare(CLONE_NEWNS) != 0) fail("unshare(CLONE_NEWNS)");
        // Nothing mounted here reaches the machine's namespace.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) fail("mount private");
        if (mount("none", "/dev", "tmpfs", MS_NOSUID, "mode=0755") != 0) fail("mount tmpfs /dev");
        if (mknod("/dev/null", S_IFCHR | 0666, makedev(1, 3)) != 0) fail("mknod /dev/null");
        for (const char* command : {"run", "cancel"}) {
            const ProgramResult result =
                runHost({command, "--source", path("source.wav"), "--target", path("target.wav"),
                         "--error", "/dev/null", "--quiet"});
            struct stat status {};
            const bool stillNull = stat("/dev/null", &status) == 0 && S_ISCHR(status.st_mode) &&
                                   status.st_rdev == makedev(1, 3);
            // Nothing beside the device: no temporary was made in its folder.
            size_t entries = 0;
            for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/dev")) {
                ++entries;
            }
            std::fprintf(out, "%s %d %d %zu %s", command, result.status, stillNull ? 1 : 0, entries,
                         result.err.c_str());
        }
        std::fclose(out);
        _exit(0);
    }
    ASSERT_EQ(waitForHost(child), 0);
    const std::string seen = slurpFile(report);
    if (seen.rfind("skip ", 0) == 0) GTEST_SKIP() << "no private mount namespace here: " << seen;
    EXPECT_EQ(seen, "run 0 1 1 cancel 0 1 1 ");
}

}  // namespace
