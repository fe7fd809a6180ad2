#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_sound_files.h"

// What one run of quenbar-host left behind.
struct ProgramResult {
    int status = -1;
    std::string out;
    std::string err;
};

// How the program is started beyond its arguments.
struct HostSetting {
    std::string folder;  // its working folder; empty: the test's
    std::vector<std::pair<std::string, std::string>> environment;  // variables set for it
    int timeoutSeconds = 300;  // then it is killed, and the status is kTimedOut
    // startHost: the child stops (SIGSTOP) before it runs the program, so that the test knows its
    // process id first; SIGCONT lets it go on.
    bool startStopped = false;
    std::vector<int> ignoredSignals;  // the program starts with these ignored (as under nohup)
};
constexpr int kTimedOut = -2;

// Runs the program under test with the given arguments (each quoted for the shell).
ProgramResult runHost(const std::vector<std::string>& arguments);
// The same, started as `setting` says.
ProgramResult runHost(const std::vector<std::string>& arguments, const HostSetting& setting);
// The same with a shell command's output piped into its standard input (`input` may also be
// "< FILE"), and its standard output piped into `output` when given ("sox -t au - x.wav", or
// "> FILE" for a file; result.out is then empty). The status is the program's.
ProgramResult runHostPiped(const std::string& input, const std::vector<std::string>& arguments,
                           const std::string& output = "");

// Starts the program with the given arguments, its output streams going to the two files;
// returns the child's process id.
int startHost(const std::vector<std::string>& arguments, const std::string& outPath,
              const std::string& errPath, const HostSetting& setting = {});
// Waits for the child; its exit status, or 128 + the signal that ended it.
int waitForHost(int pid);

// Every file of a folder (hidden ones included) with a checksum of its content, so that a test
// can show that nothing was changed, added or left behind.
std::map<std::string, uint64_t> folderChecksums(const std::string& folder);

// A folder of its own for each test, removed afterwards.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string path(const std::string& name) const { return (folder_ / name).string(); }
    std::string root() const { return folder_.string(); }

  private:
    std::filesystem::path folder_;
};

// The echo scene the run tests use: noise at the far end, its echo through a short path
// (bulk delay, then a few decaying taps) at the near end, on 16-bit values.
struct TestScene {
    TestSound source;
    TestSound target;
    std::vector<double> response;  // the true path, on the scale of [-1, 1] samples
};
TestScene makeTestScene(size_t frames, int format);

// Runs Python on a JSON file: the expression's value (the document is `d`), printed with repr,
// or "python failed: " and the error. The script goes into `folder`.
std::string pythonOnJson(const std::string& jsonPath, const std::string& expression,
                         const ScratchFolder& folder);

// The ERLE that `run` printed on its line starting with `label` ("whole run", "last second");
// NaN when the summary has none.
double summaryErle(const std::string& summary, const std::string& label);
