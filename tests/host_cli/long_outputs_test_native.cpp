// Errors longer than a file format's sizes: a .wav error grows into RF64 past 4 GiB (and stays a
// plain WAV below), and a format that cannot hold the error's length is refused before the run
// when the length is known. The long targets are sparse RF64 files whose headers say how long
// they are (13 hours at 48 kHz take 4.5 GB and no room on the disk).
//
// LongOutputs.* write the 4.5-GB errors themselves; they take a minute or two and that much
// disk, and run only where QUENBAR_LONG_OUTPUTS is set (the host_cli_long_outputs test, in CI).
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/statvfs.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/host_cli/cli_harness.h"

namespace {

constexpr int kPcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kRate = 48000;
constexpr uint64_t kThirteenHours = uint64_t{13} * 3600 * kRate;

template <typename T>
void put(std::string& bytes, T value) {
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);  // little-endian
}

// A mono RF64 file at 48 kHz whose header says `frames` frames of `bits`-bit PCM, over a sparse
// data chunk of that size (zeros, which take no room).
void writeSparseRf64(const std::string& path, uint64_t frames, uint16_t bits) {
    const uint16_t bytesPerFrame = bits / 8;
    const uint64_t data = frames * bytesPerFrame;
    std::string chunks = "WAVE";
    chunks += "ds64";
    put<uint32_t>(chunks, 28);
    const size_t riffSizeAt = chunks.size();
    put<uint64_t>(chunks, 0);  // the RIFF size, below
    put<uint64_t>(chunks, data);
    put<uint64_t>(chunks, frames);
    put<uint32_t>(chunks, 0);
    chunks += "fmt ";
    put<uint32_t>(chunks, 16);
    put<uint16_t>(chunks, 1);  // PCM
    put<uint16_t>(chunks, 1);
    put<uint32_t>(chunks, kRate);
    put<uint32_t>(chunks, kRate * bytesPerFrame);
    put<uint16_t>(chunks, bytesPerFrame);
    put<uint16_t>(chunks, bits);
    chunks += "data";
    put<uint32_t>(chunks, 0xFFFFFFFFu);
    const uint64_t riffSize = chunks.size() + data;
    std::memcpy(chunks.data() + riffSizeAt, &riffSize, sizeof riffSize);
    std::string file = "RF64";
    put<uint32_t>(file, 0xFFFFFFFFu);
    file += chunks;
    std::ofstream(path, std::ios::binary)
        .write(file.data(), static_cast<std::streamsize>(file.size()));
    std::filesystem::resize_file(path, file.size() + data);
}

std::string firstBytes(const std::string& path, size_t count) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    return bytes;
}

std::string shown(const std::vector<std::string>& arguments) {
    std::string text;
    for (const auto& a : arguments) text += a + " ";
    return text;
}

class ErrorLength : public ::testing::Test {
  protected:
    void SetUp() override {
        TestScene scene = makeTestScene(kRate, kPcm16);
        scene.source.sampleRate = scene.target.sampleRate = kRate;
        writeSound(path("source.wav"), scene.source);
        writeSound(path("target.wav"), scene.target);
        writeSparseRf64(path("long.wav"), kThirteenHours, 16);
        // More samples than FLAC's 36-bit count: 64 GiB of 8-bit samples, sparse too.
        writeSparseRf64(path("huge.wav"), (uint64_t{1} << 36) + 4096, 8);
    }
    std::string path(const std::string& name) const { return folder.path(name); }
    ScratchFolder folder;
};

// A length known from the target's header that the error's format cannot hold: refused before
// the run, whatever names the format, nothing written.
TEST_F(ErrorLength, AFormatTooSmallForAKnownLengthIsRefusedBeforeTheRun) {
    const std::string aiff =
        " cannot hold the error: 2246400000 frames of AIFF (Apple/SGI), Signed 16 bit PCM, and "
        "AIFF (Apple/SGI) holds at most 4294967295 bytes (32-bit chunk sizes); write .wav (RF64 "
        "past 4 GiB), .w64 or .caf";
    const std::string flac =
        " cannot hold the error: 68719480832 frames of FLAC (Free Lossless Audio Codec), Signed "
        "16 bit PCM, and FLAC (Free Lossless Audio Codec) holds at most 68719476735 frames (a "
        "36-bit count of samples); write .wav (RF64 past 4 GiB), .w64 or .caf";
    const struct {
        std::vector<std::string> arguments;  // after the command's name
        std::string says;
    } cases[] = {
        {{"--source", path("source.wav"), "--target", path("long.wav"), "--error", path("e.aiff")},
         "--error " + path("e.aiff") + aiff},
        {{"--source", path("source.wav"), "--target", path("long.wav"), "--error", path("e.aif"),
          "--tail", "drop"},
         "--error " + path("e.aif") + aiff},
        {{"--source", path("source.wav"), "--target", path("huge.wav"), "--error", path("e.flac"),
          "--error-subtype", "pcm16"},
         "--error " + path("e.flac") + flac},
    };
    for (const char* command : {"run", "cancel"}) {
        for (const auto& c : cases) {
            std::vector<std::string> arguments = {command};
            arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
            const auto before = folderChecksums(folder.root());
            const ProgramResult result = runHost(arguments);
            EXPECT_EQ(result.status, 1) << shown(arguments) << "\n" << result.err;
            EXPECT_EQ(result.err, "error: " + c.says + "\n") << shown(arguments);
            EXPECT_EQ(result.out, "") << shown(arguments);
            EXPECT_EQ(folderChecksums(folder.root()), before) << shown(arguments);
        }
    }
}

// A .wav error that fits is the plain WAV it always was (RIFF, the format chunk right after
// WAVE); one whose length is not known before its end (the target on a pipe) is written as RF64
// that libsndfile turns into a RIFF WAV when it ends within 4 GiB.
TEST_F(ErrorLength, AWavErrorThatFitsIsARiffWav) {
    for (const char* command : {"run", "cancel"}) {
        const ProgramResult known = runHost({command, "--source", path("source.wav"), "--target",
                                             path("target.wav"), "--error", path("known.wav")});
        ASSERT_EQ(known.status, 0) << known.err;
        EXPECT_NE(known.out.find("error:   " + path("known.wav") +
                                 " (WAV (Microsoft), Signed 16 bit PCM)"),
                  std::string::npos)
            << known.out;
        EXPECT_EQ(firstBytes(path("known.wav"), 4), "RIFF");
        EXPECT_EQ(firstBytes(path("known.wav"), 16).substr(8), "WAVEfmt ");

        const ProgramResult piped = runHostPiped("cat '" + path("target.wav") + "'",
                                                 {command, "--source", path("source.wav"),
                                                  "--target", "-", "--error", path("piped.wav")});
        ASSERT_EQ(piped.status, 0) << piped.err;
        EXPECT_NE(piped.out.find("error:   " + path("piped.wav") +
                                 " (WAV (RF64 past 4 GiB), Signed 16 bit PCM)"),
                  std::string::npos)
            << piped.out;
        EXPECT_EQ(firstBytes(path("piped.wav"), 4), "RIFF");
        const TestSound written = readSound(path("piped.wav"));
        EXPECT_EQ(written.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAVEX);
        EXPECT_EQ(written.samples, readSound(path("known.wav")).samples) << command;
    }
}

class LongOutputs : public ErrorLength {
  protected:
    void SetUp() override {
        if (std::getenv("QUENBAR_LONG_OUTPUTS") == nullptr) {
            GTEST_SKIP() << "writes 4.5-GB errors: set QUENBAR_LONG_OUTPUTS (the "
                            "host_cli_long_outputs test, which CI runs)";
        }
        struct statvfs disk {};
        if (statvfs(folder.root().c_str(), &disk) != 0 ||
            static_cast<double>(disk.f_bavail) * static_cast<double>(disk.f_frsize) < 12e9) {
            GTEST_SKIP() << "less than 12 GB free under " << folder.root();
        }
        ErrorLength::SetUp();
    }
};

// 13 hours into .wav: RF64, as long as the target. Into .aiff from a pipe, where the length is
// not known before: stopped where AIFF ends, nothing left.
TEST_F(LongOutputs, ThirteenHoursGoIntoRf64AndAreStoppedWhereAiffEnds) {
    const ProgramResult result = runHost({"cancel", "--source", path("source.wav"), "--target",
                                          path("long.wav"), "--error", path("e.wav"), "--quiet"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(firstBytes(path("e.wav"), 4), "RF64");
    const int64_t frames = soundFrames(path("e.wav"));
    ASSERT_GE(frames, 0);
    EXPECT_EQ(static_cast<uint64_t>(frames), kThirteenHours);
    std::filesystem::remove(path("e.wav"));

    const auto before = folderChecksums(folder.root());
    const ProgramResult stopped = runHostPiped(
        "cat '" + path("long.wav") + "'", {"cancel", "--source", path("source.wav"), "--target",
                                           "-", "--error", path("e.aiff"), "--quiet"});
    EXPECT_EQ(stopped.status, 1);
    EXPECT_NE(stopped.err.find("error: --error " + path("e.aiff") +
                               " cannot hold the error: it outgrew AIFF (Apple/SGI), Signed 16 "
                               "bit PCM after "),
              std::string::npos)
        << stopped.err;
    EXPECT_EQ(folderChecksums(folder.root()), before);
}

}  // namespace
