/*
 * Starts the host program as a child process with its output sent to files and reads back what it
 * left behind; it also builds the sound scene, the checksums and the JSON queries that tests
 * compare. With a HostSetting the child is forked directly and watched against a deadline; without
 * one a shell command line does the work, and the arguments must pass through quoted(). Both ways
 * write into a ScratchFolder that vanishes when the function returns, so the streams are read
 * before that. startHost and waitForHost are the separate halves for tests that act while the
 * child runs.
 */
#include <fcntl.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "host/lib/echo_scene_builder.h"
#include "host/lib/seeded_random.h"
#include "tests/host_cli/cli_harness.h"

namespace {

// Inside single quotes the shell takes everything literally, newlines and backquotes included.
// Only a single quote needs care: it closes the string, adds an escaped quote and opens the string
// again, so it's becomes 'it'\''s'. An empty text gives '' and still counts as an argument.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// A file that cannot be opened reads as an empty string; runHostPiped relies on this when the
// output went elsewhere and no "out" file exists.
std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace

int startHost(const std::vector<std::string>& arguments, const std::string& outPath,
              const std::string& errPath, const HostSetting& setting) {
    std::vector<std::string> words = {QUENBAR_HOST_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const pid_t pid = fork();
    if (pid == 0) {
        // Everything in this branch happens after the fork, so the test's own environment, folder
        // and signal handling stay as they are.
        for (const auto& [name, value] : setting.environment)
            setenv(name.c_str(), value.c_str(), 1);
        if (!setting.folder.empty() && chdir(setting.folder.c_str()) != 0) _exit(126);
        // An ignored signal stays ignored across exec, whereas a handler would be reset.
        for (const int signal : setting.ignoredSignals) std::signal(signal, SIG_IGN);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        dup2(out, 1);
        dup2(err, 2);
        dup2(in, 0);
        // The pointers lead into `words`, which must stay unchanged until execv. execv searches no
        // PATH, so a test may set PATH for the child without changing which program starts.
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        if (setting.startStopped) raise(SIGSTOP);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // WUNTRACED makes waitpid return when the child stops, not only when it ends. The caller thus
    // gets the process id once the stop has happened, and its SIGCONT cannot come too early and be
    // lost.
    if (setting.startStopped) {
        int status = 0;
        waitpid(pid, &status, WUNTRACED);
    }
    return pid;
}

int waitForHost(int pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // The shell's convention: SIGTERM, number 15, gives 143.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::map<std::string, uint64_t> folderChecksums(const std::string& folder) {
    std::map<std::string, uint64_t> sums;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // Folders and FIFOs get no entry; opening a FIFO to read it could block for ever. A
        // symbolic link to a file is hashed by its target's content.
        if (!entry.is_regular_file()) continue;
        uint64_t hash = 14695981039346656037ull;  // FNV-1a
        // The bound is 64 MiB, 67108864 bytes; slurp would otherwise hold a file of several
        // gigabytes in memory whole.
        if (entry.file_size() > (uint64_t{64} << 20)) {
            // A large (sparse) file is known by its size and time of change.
            hash ^= entry.file_size();
            hash = hash * 1099511628211ull ^
                   static_cast<uint64_t>(entry.last_write_time().time_since_epoch().count());
        } else {
            const std::string content = slurp(entry.path());
            for (unsigned char c : content) hash = (hash ^ c) * 1099511628211ull;
        }
        sums[std::filesystem::relative(entry.path(), folder).string()] = hash;
    }
    return sums;
}

ScratchFolder::ScratchFolder() {
    // mkdtemp replaces the six X in place, so it needs a writable string, which then holds the
    // real folder's name.
    std::string pattern = (std::filesystem::temp_directory_path() / "host-cli-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

ProgramResult runHost(const std::vector<std::string>& arguments, const HostSetting& setting) {
    ScratchFolder streams;
    ProgramResult result;
    const int pid = startHost(arguments, streams.path("out"), streams.path("err"), setting);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(setting.timeoutSeconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // The killed child must still be waited for, or it stays behind as a zombie. The -1
            // set next marks the timeout for the code below.
            waitpid(pid, &status, 0);
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (status == -1) {
        result.status = kTimedOut;
    } else if (WIFSIGNALED(status)) {
        result.status = 128 + WTERMSIG(status);
    } else {
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    result.out = slurp(streams.path("out"));
    result.err = slurp(streams.path("err"));
    return result;
}

ProgramResult runHost(const std::vector<std::string>& arguments) {
    ScratchFolder streams;
    std::string command = quoted(QUENBAR_HOST_PROGRAM);
    for (const auto& argument : arguments) command += " " + quoted(argument);
    command +=
        " >" + quoted(streams.path("out")) + " 2>" + quoted(streams.path("err")) + " </dev/null";
    ProgramResult result;
    const int raw = std::system(command.c_str());
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = slurp(streams.path("out"));
    result.err = slurp(streams.path("err"));
    return result;
}

ProgramResult runHostPiped(const std::string& input, const std::vector<std::string>& arguments,
                           const std::string& output) {
    ScratchFolder streams;
    std::string host = quoted(QUENBAR_HOST_PROGRAM);
    for (const auto& argument : arguments) host += " " + quoted(argument);
    host += " 2>" + quoted(streams.path("err"));
    const bool intoFile = output.rfind(">", 0) == 0;
    if (output.empty()) host += " >" + quoted(streams.path("out"));
    if (intoFile) host += " " + output;
    // The program's status, whatever the commands beside it give (bash's PIPESTATUS).
    const bool redirected = input.rfind("<", 0) == 0;
    // `input` and `output` go in unquoted, since they are shell text themselves. With "cat x" the
    // host is the second command, so its status is PIPESTATUS[1]; with "< x" it is the first,
    // index 0.
    const std::string pipeline = (redirected ? host + " " + input : input + " | " + host) +
                                 (output.empty() || intoFile ? "" : " | " + output) +
                                 "; exit ${PIPESTATUS[" + (redirected ? "0" : "1") + "]}";
    const std::string command = "bash -c " + quoted(pipeline);
    ProgramResult result;
    const int raw = std::system(command.c_str());
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = slurp(streams.path("out"));
    result.err = slurp(streams.path("err"));
    return result;
}

TestScene makeTestScene(size_t frames, int format) {
    TestScene scene;
    // The index is the delay in samples, so the echo starts 5 samples late. The taps' magnitudes
    // add up to 1.17; with noise up to 0.25 the echo stays within 0.2925 and cannot clip.
    scene.response = {0.0, 0.0, 0.0, 0.0, 0.0, 0.6, -0.3, 0.15, 0.08, -0.04};
    qbhost::SeededRandom random(99);
    std::vector<double> farEnd(frames);
    // Uniform noise about 12 dB below full scale.
    for (double& x : farEnd) x = random.uniform(-0.25, 0.25);
    // Rounding comes before the convolution, so that the echo is made from the same values the
    // source recording gets.
    farEnd = qbhost::onSixteenBitGrid(farEnd);
    const std::vector<double> mic =
        qbhost::microphone(qbhost::convolve(farEnd, scene.response), {}, {}, true);
    scene.source.format = format;
    scene.target.format = format;
    // Scales to the full 32-bit range: 0.25 becomes 536870912. An input of 1.0 would not fit an
    // int32_t.
    const auto full = [](double v) {
        return static_cast<int32_t>(std::nearbyint(v * 2147483648.0));
    };
    for (size_t n = 0; n < frames; ++n) {
        scene.source.samples.push_back(full(farEnd[n]));
        scene.target.samples.push_back(full(mic[n]));
    }
    return scene;
}

double summaryErle(const std::string& summary, const std::string& label) {
    const auto at = summary.find("  " + label);
    if (at == std::string::npos) return NAN;
    std::istringstream rest(summary.substr(at + 2 + label.size()));
    double value = NAN;
    rest >> value;
    return value;
}

std::string pythonOnJson(const std::string& jsonPath, const std::string& expression,
                         const ScratchFolder& folder) {
    const std::string script = folder.path("read.py");
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before Python starts. The expression becomes Python source as it stands, while the JSON path
    // travels as an argument and needs no Python quoting.
    std::ofstream(script) << "import json, sys\n"
                          << "d = json.load(open(sys.argv[1]))\n"
                          << "print(repr((" << expression << ")))\n";
    const std::string out = folder.path("python.out");
    const std::string command =
        "python3 " + quoted(script) + " " + quoted(jsonPath) + " >" + quoted(out) + " 2>&1";
    const int status = std::system(command.c_str());
    std::string text = slurp(out);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return status == 0 ? text : "python failed: " + text;
}
