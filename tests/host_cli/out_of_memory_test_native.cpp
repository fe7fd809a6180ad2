// `run` and `cancel` without the memory a run needs: the real program under a real address-space
// limit (set in the child before exec) says what it had no memory for and fails with status 1,
// leaving its folder as it was (checksums before and after), instead of aborting on
// std::bad_alloc with its temporaries left behind. Lengths taken from a header are checked
// against the file before anything is reserved for them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/host_cli/cli_harness.h"

namespace {

constexpr int kPcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

std::string slurpFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The program with its address space limited to `limitKiB` (as `ulimit -v` does), its standard
// streams in files outside the folder under test.
[[maybe_unused]] ProgramResult runUnderLimit(const std::vector<std::string>& arguments,
                                             rlim_t limitKiB, const ScratchFolder& streams) {
    std::vector<std::string> words = {QUENBAR_HOST_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit limit{limitKiB * 1024, limitKiB * 1024};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
        const int out = open(streams.path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(streams.path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ProgramResult result;
    result.status = waitForHost(pid);
    result.out = slurpFile(streams.path("out"));
    result.err = slurpFile(streams.path("err"));
    return result;
}

class OutOfMemory : public ::testing::Test {
  protected:
    void SetUp() override {
        const TestScene scene = makeTestScene(4000, kPcm16);
        writeSound(path("source.wav"), scene.source);
        writeSound(path("target.wav"), scene.target);
        // At 100 Hz a claim of 2^36 frames would reserve the figures of 687 million seconds.
        TestScene slow = makeTestScene(300, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
        slow.source.sampleRate = slow.target.sampleRate = 100;
        slow.source.format = kPcm16;
        writeSound(path("slow-source.wav"), slow.source);
        writeSound(path("claims.flac"), slow.target);
        claimFlacFrames(path("claims.flac"), (uint64_t{1} << 36) - 1);
    }
    std::string path(const std::string& name) const { return folder.path(name); }
    ScratchFolder folder;
    ScratchFolder streams;
};

TEST_F(OutOfMemory, ARunWithoutTheMemoryItNeedsSaysForWhatAndLeavesNothing) {
#if defined(QUENBAR_SANITIZED)
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address-space limit";
#else
    const std::string blocks = "not enough memory for blocks of 33554432 samples (";
    const std::string claim = "cannot read " + path("claims.flac") +
                              ": its header claims 68719476735 frames, more than its " +
                              std::to_string(std::filesystem::file_size(path("claims.flac"))) +
                              " bytes can hold";
    const std::vector<std::string> files = {"--source",         path("source.wav"), "--target",
                                            path("target.wav"), "--error",          path("e.wav")};
    const auto with = [](std::vector<std::string> head, const std::vector<std::string>& more) {
        head.insert(head.end(), more.begin(), more.end());
        return head;
    };
    const struct {
        std::vector<std::string> arguments;
        rlim_t limitKiB;
        std::string says;  // the start of the one line on stderr
        std::string ends;  // and its end
    } cases[] = {
        // The reproducer: 2^25 taps under `ulimit -v 1500000`, in the types that take the most.
        {with({"run"}, with(files, {"--block", "33554432", "--samples", "play"})), 1500000, blocks,
         "; use a smaller --block"},
        {with({"run"}, with(files, {"--block", "33554432", "--samples", "double"})), 1500000,
         blocks, "; use a smaller --block"},
        {with({"run"}, with(files, {"--block", "33554432", "--samples", "int32", "--taps",
                                    path("taps.csv")})),
         1500000, blocks, "; use a smaller --block"},
        {with({"cancel"}, with(files, {"--length", "33554432"})), 1500000, blocks,
         "; use a smaller --length"},
        // The blocks fit; the engine's filter of 2^25 taps does not.
        {with({"cancel"}, with(files, {"--length", "33554432", "--partition", "1024"})), 1500000,
         "not enough memory for a filter of 33554432 taps in blocks of 1024",
         "; use a smaller --length"},
        // A header that claims more than its file holds is refused before anything is reserved.
        {{"run", "--source", path("slow-source.wav"), "--target", path("claims.flac"), "--error",
          path("e.wav")},
         1 << 20,
         claim,
         claim},
        {{"cancel", "--source", path("slow-source.wav"), "--target", path("claims.flac"), "--error",
          path("e.wav")},
         1 << 20,
         claim,
         claim},
        {{"cancel", "--source", path("claims.flac"), "--target", path("claims.flac"), "--error",
          path("e.wav")},
         1 << 20,
         claim,
         claim},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& word : c.arguments) shown += word + " ";
        const auto before = folderChecksums(folder.root());
        const ProgramResult result = runUnderLimit(c.arguments, c.limitKiB, streams);
        EXPECT_EQ(result.status, 1) << shown << "\n" << result.err;
        EXPECT_EQ(result.err.rfind("error: " + c.says, 0), 0u) << shown << "\n" << result.err;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << shown << "\n" << result.err;
        EXPECT_NE(result.err.find(c.ends + "\n"), std::string::npos) << shown << "\n" << result.err;
        EXPECT_EQ(result.out, "") << shown;
        EXPECT_EQ(folderChecksums(folder.root()), before) << shown;
    }
    // The same runs with smaller blocks fit under the same limit.
    const ProgramResult fits = runUnderLimit(
        with({"run"}, with(files, {"--block", "65536", "--samples", "play", "--quiet"})), 1500000,
        streams);
    EXPECT_EQ(fits.status, 0) << fits.err;
    EXPECT_EQ(readSound(path("e.wav")).frames(), 4000u);
#endif
}

}  // namespace
