// `quenbar-host run` on small generated recordings: every sample type, the files it writes and
// the summary it prints.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host_cli/cli_harness.h"

namespace {

// The pieces of stderr that are not the progress meter's ("run: 40%", "run: done", or the
// terminal's bar redrawn after a carriage return).
std::vector<std::string> nonProgressLines(const std::string& err) {
    static const std::regex progress(R"(run(: ([0-9]{1,3}%|done)| \[[# ]*\] +[0-9]{1,3}%))");
    std::vector<std::string> others;
    std::string piece;
    for (size_t i = 0; i <= err.size(); ++i) {
        if (i == err.size() || err[i] == '\n' || err[i] == '\r') {
            if (!piece.empty() && !std::regex_match(piece, progress)) others.push_back(piece);
            piece.clear();
        } else {
            piece += err[i];
        }
    }
    return others;
}

constexpr size_t kFrames = 12000;       // 1.5 s at 8 kHz: 47 blocks of 256, the last one partial
constexpr size_t kWholeBlocks = 12288;  // 48 blocks of 256
constexpr size_t kLongFrames = 20000;   // 2.5 s: the second whole second holds the converged filter
constexpr int kPcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

class RunCommand : public ::testing::Test {
  protected:
    void writeScene(int format = kPcm16, size_t frames = kFrames) {
        scene = makeTestScene(frames, format);
        writeSound(folder.path("source.wav"), scene.source);
        writeSound(folder.path("target.wav"), scene.target);
    }
    std::vector<std::string> run(std::vector<std::string> more) const {
        std::vector<std::string> arguments = {"run",
                                              "--source",
                                              folder.path("source.wav"),
                                              "--target",
                                              folder.path("target.wav"),
                                              "--error",
                                              folder.path("error.wav"),
                                              "--block",
                                              "256"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
    ScratchFolder folder;
    TestScene scene;
};

struct SamplesCase {
    const char* samples;
    double minimumErle;  // dB in the last second; 8-bit values carry little of the echo
};

class RunSamples : public RunCommand, public ::testing::WithParamInterface<SamplesCase> {};

TEST_P(RunSamples, WritesTheErrorInTheTargetsFormatAndCancelsTheEcho) {
    writeScene(kPcm16, kLongFrames);
    const ProgramResult result = runHost(run({"--samples", GetParam().samples}));
    ASSERT_EQ(result.status, 0) << result.err;
    const TestSound error = readSound(folder.path("error.wav"));
    EXPECT_EQ(error.format, kPcm16);
    EXPECT_EQ(error.channels, 1);
    EXPECT_EQ(error.sampleRate, 8000);
    EXPECT_EQ(error.frames(), kLongFrames);
    EXPECT_NE(result.out.find("blocks:  79 of 256 samples"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("audio:   2.500 s"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("real-time factor"), std::string::npos) << result.out;
    EXPECT_GT(summaryErle(result.out, "last second"), GetParam().minimumErle) << result.out;
    // The first second holds the filter's convergence, so the whole run lies lower.
    EXPECT_LT(summaryErle(result.out, "whole run"), summaryErle(result.out, "last second"));
}

INSTANTIATE_TEST_SUITE_P(EveryChoice, RunSamples,
                         ::testing::Values(SamplesCase{"double", 20.0}, SamplesCase{"float", 20.0},
                                           SamplesCase{"int32", 20.0}, SamplesCase{"int16", 20.0},
                                           SamplesCase{"int8", 3.0}, SamplesCase{"play", 20.0}),
                         [](const auto& test) { return std::string(test.param.samples); });

// With a step size of 0 the error is the target, so the error file shows what each mapping
// keeps of the file's samples: everything, except int8, which keeps them rounded to 8 bits.
TEST_F(RunCommand, ZeroStepWritesTheTargetBackThroughEachMapping) {
    writeScene();
    for (const char* samples : {"double", "float", "int32", "int16", "int8", "play"}) {
        const ProgramResult result = runHost(run({"--samples", samples, "--mu", "0"}));
        ASSERT_EQ(result.status, 0) << result.err;
        const TestSound error = readSound(folder.path("error.wav"));
        ASSERT_EQ(error.samples.size(), scene.target.samples.size()) << samples;
        const bool eightBits = std::strcmp(samples, "int8") == 0;
        size_t differing = 0;
        for (size_t i = 0; i < error.samples.size(); ++i) {
            int32_t expected = scene.target.samples[i];
            if (eightBits) {
                const double eight = std::min(127.0, std::nearbyint(expected / 16777216.0));
                expected = static_cast<int32_t>(eight) * 16777216;
            }
            differing += error.samples[i] != expected ? 1 : 0;
        }
        EXPECT_EQ(differing, 0u) << samples;
    }
}

TEST_F(RunCommand, FloatFilesKeepTheirFormatAndScale) {
    writeScene(SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    for (const char* samples : {"int16", "double"}) {
        const ProgramResult result = runHost(run({"--samples", samples, "--mu", "0"}));
        ASSERT_EQ(result.status, 0) << result.err;
        const TestSound error = readSound(folder.path("error.wav"));
        EXPECT_EQ(error.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT) << samples;
        const std::vector<double> written = readDoubles(folder.path("error.wav"));
        const std::vector<double> target = readDoubles(folder.path("target.wav"));
        ASSERT_EQ(written.size(), target.size());
        double worst = 0.0;
        for (size_t i = 0; i < written.size(); ++i) {
            worst = std::max(worst, std::abs(written[i] - target[i]));
        }
        EXPECT_LT(worst, 1.0 / 32768.0) << samples;
    }
}

TEST_F(RunCommand, ChannelPicksOneChannelOfEachFile) {
    writeScene();
    TestSound stereo = scene.target;
    stereo.channels = 2;
    stereo.samples.clear();
    for (int32_t value : scene.target.samples) {
        stereo.samples.push_back(-value / 2);
        stereo.samples.push_back(value);
    }
    writeSound(folder.path("stereo.wav"), stereo);
    TestSound source = scene.source;
    source.channels = 2;
    source.samples.clear();
    for (int32_t value : scene.source.samples) {
        source.samples.push_back(0);
        source.samples.push_back(value);
    }
    writeSound(folder.path("source2.wav"), source);
    const ProgramResult result =
        runHost({"run", "--source", folder.path("source2.wav"), "--target",
                 folder.path("stereo.wav"), "--error", folder.path("error.wav"), "--block", "256",
                 "--channel", "1", "--mu", "0", "--samples", "int16"});
    ASSERT_EQ(result.status, 0) << result.err;
    const TestSound error = readSound(folder.path("error.wav"));
    EXPECT_EQ(error.channels, 1);
    EXPECT_EQ(error.samples, scene.target.samples);
}

// Whole blocks only: a padded last block would adapt towards an echo that the target cut off.
TEST_F(RunCommand, TapsComeAsF64WavOrCsvAndIdentifyThePath) {
    writeScene(kPcm16, kWholeBlocks);
    ASSERT_EQ(runHost(run({"--taps", folder.path("taps.wav")})).status, 0);
    const ProgramResult csvRun = runHost(run({"--taps", folder.path("taps.csv")}));
    ASSERT_EQ(csvRun.status, 0) << csvRun.err;

    const TestSound wav = readSound(folder.path("taps.wav"));
    EXPECT_EQ(wav.format, SF_FORMAT_WAV | SF_FORMAT_DOUBLE);
    const std::vector<double> taps = readDoubles(folder.path("taps.wav"));
    ASSERT_EQ(taps.size(), 256u);

    std::ifstream csv(folder.path("taps.csv"));
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line, "index,tap");
    std::vector<double> fromCsv;
    while (std::getline(csv, line)) {
        const auto comma = line.find(',');
        ASSERT_NE(comma, std::string::npos) << line;
        EXPECT_EQ(std::stoul(line.substr(0, comma)), fromCsv.size());
        fromCsv.push_back(std::stod(line.substr(comma + 1)));
    }
    EXPECT_EQ(fromCsv, taps);  // the same run, the same taps, to the last bit

    for (size_t i = 0; i < taps.size(); ++i) {
        const double expected = i < scene.response.size() ? scene.response[i] : 0.0;
        EXPECT_NEAR(taps[i], expected, 2e-3) << "tap " << i;
    }
}

TEST_F(RunCommand, SavedStateRoundTrips) {
    writeScene();
    const ProgramResult first = runHost(run({"--mu", "0.125", "--taps", folder.path("t.csv"),
                                             "--save-state", folder.path("first.state")}));
    ASSERT_EQ(first.status, 0) << first.err;
    std::ifstream in(folder.path("first.state"), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 10u);
    double mu = 0.0;
    std::memcpy(&mu, bytes.data(), sizeof mu);
    EXPECT_EQ(mu, 0.125);
    EXPECT_EQ(bytes[8], 1);  // taps output on

    const ProgramResult second = runHost(
        run({"--state", folder.path("first.state"), "--save-state", folder.path("second.state")}));
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("mu 0.125,"), std::string::npos) << second.out;
    std::ifstream again(folder.path("second.state"), std::ios::binary);
    const std::vector<char> secondBytes((std::istreambuf_iterator<char>(again)),
                                        std::istreambuf_iterator<char>());
    EXPECT_EQ(secondBytes, bytes);

    // A step size given with the state wins over the state's.
    const ProgramResult third =
        runHost(run({"--state", folder.path("first.state"), "--mu", "0.5"}));
    ASSERT_EQ(third.status, 0) << third.err;
    EXPECT_NE(third.out.find("mu 0.5,"), std::string::npos) << third.out;
}

TEST_F(RunCommand, SummaryReportsErlePerSecond) {
    writeScene();
    const ProgramResult result = runHost(run({}));
    ASSERT_EQ(result.status, 0) << result.err;
    // 1.5 s: a whole second and a half one, each with its own line, the half one marked.
    EXPECT_NE(result.out.find("\n       1 "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\n       2 "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("  (the last 0.500 s only)\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("\n       3 "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("last second"), std::string::npos) << result.out;
    // Progress may show on a slow machine; nothing else is written to stderr.
    EXPECT_EQ(nonProgressLines(result.err), std::vector<std::string>{}) << result.err;
}

// "last second" is the last whole one: 30 ms past a second, the remainder does not count as a
// second of its own (it has its line, marked), and the line is the first second's.
TEST_F(RunCommand, TheLastSecondIsTheLastWholeOne) {
    writeScene(kPcm16, 8000 + 240);
    const ProgramResult result = runHost(run({}));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("  (the last 0.030 s only)\n"), std::string::npos) << result.out;
    EXPECT_EQ(summaryErle(result.out, "last second"), summaryErle(result.out, "     1"))
        << result.out;
    EXPECT_NE(summaryErle(result.out, "last second"), summaryErle(result.out, "     2"))
        << result.out;
    // Shorter than a second: no whole second at all.
    writeScene(kPcm16, 4000);
    const ProgramResult half = runHost(run({}));
    ASSERT_EQ(half.status, 0) << half.err;
    EXPECT_NE(half.out.find("  last second    (no whole second)\n"), std::string::npos) << half.out;
}

// --summary leaves the lines per second out, of the report and of the JSON document.
TEST_F(RunCommand, SummaryKeepsTheWholeRunOnly) {
    writeScene();
    const ProgramResult full = runHost(run({}));
    const ProgramResult summary = runHost(run({"--summary"}));
    ASSERT_EQ(summary.status, 0) << summary.err;
    EXPECT_EQ(summary.out.find("  second    ERLE"), std::string::npos) << summary.out;
    EXPECT_EQ(summary.out.find("\n       1 "), std::string::npos) << summary.out;
    EXPECT_EQ(summaryErle(summary.out, "whole run"), summaryErle(full.out, "whole run"));
    EXPECT_EQ(summaryErle(summary.out, "last second"), summaryErle(full.out, "last second"));
    const ProgramResult json = runHost(run({"--summary", "--json"}));
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out.find("\"seconds\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"erle_whole_db\""), std::string::npos) << json.out;
}

// A run shorter than one block: its only block ran on the starting taps, and the run says so.
TEST_F(RunCommand, ARunShorterThanOneBlockSaysTheFilterNeverAdapted) {
    writeScene(kPcm16, 200);
    const ProgramResult result = runHost(run({}));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("warning: the filter never adapted: the recordings are shorter "
                              "than one block (200 of 256 samples)"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(readSound(folder.path("error.wav")).samples, scene.target.samples);
    writeScene(kPcm16, 700);
    const ProgramResult whole = runHost(run({}));
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.err.find("never adapted"), std::string::npos) << whole.err;
}

// Ten samples at the top of float's range in a float target: the run is back to cancelling
// within about a second (the level the burst raised holds for 8192 samples, then the filter
// resets and converges again) instead of an error that stays huge to the end.
TEST_F(RunCommand, ABurstInAFloatTargetCostsAboutASecond) {
    writeScene(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000 * 8);
    std::vector<float> target(scene.target.samples.size());
    for (size_t k = 0; k < target.size(); ++k) {
        target[k] = static_cast<float>(scene.target.samples[k] / 2147483648.0);
    }
    for (size_t k = 8000 * 2; k < 8000 * 2 + 10; ++k) target[k] = 3.4e38f;
    ASSERT_TRUE(writeFloats(folder.path("target.wav"), 8000, 1, target));
    const ProgramResult result = runHost(run({"--error-subtype", "float", "--json"}));
    ASSERT_EQ(result.status, 0) << result.err;
    for (const int second : {5, 6, 7, 8}) {
        const std::regex entry("\"second\": " + std::to_string(second) +
                               ",\\s*\"erle_db\": (-?[0-9.e+]+)");
        std::smatch found;
        ASSERT_TRUE(std::regex_search(result.out, found, entry)) << second << "\n" << result.out;
        EXPECT_GT(std::stod(found[1]), 20.0) << "second " << second;
    }
}

}  // namespace
