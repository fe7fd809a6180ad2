// What `run` reports and how it writes: the JSON document (read back by Python's json module),
// quiet runs, the error on standard output, the output format and subtype with the clipping
// count, one channel of each file, the misalignment against a known response, the last partial
// block, and the hint when the error is louder than the target.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/host_cli/cli_harness.h"

namespace {

constexpr int kPcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr size_t kFrames = 12000;  // 1.5 s at 8 kHz: 46 whole blocks of 256 and 224 samples

std::string slurpFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RunReport : public ::testing::Test {
  protected:
    void SetUp() override {
        scene = makeTestScene(kFrames, kPcm16);
        writeSound(path("source.wav"), scene.source);
        writeSound(path("target.wav"), scene.target);
        TestSound truth;
        truth.format = SF_FORMAT_WAV | SF_FORMAT_DOUBLE;
        for (double h : scene.response) {
            truth.samples.push_back(static_cast<int32_t>(std::lround(h * 2147483648.0)));
        }
        writeSound(path("truth.wav"), truth);
    }
    std::string path(const std::string& name) const { return folder.path(name); }
    std::vector<std::string> run(std::vector<std::string> more) const {
        std::vector<std::string> arguments = {"run",      "--source",         path("source.wav"),
                                              "--target", path("target.wav"), "--block",
                                              "256"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
    ScratchFolder folder;
    TestScene scene;
};

TEST_F(RunReport, JsonHoldsTheResultsAndTheSettingsUsed) {
    const ProgramResult result = runHost(
        run({"--error", path("e.wav"), "--json", "--truth", path("truth.wav"), "--mu", "0.25"}));
    ASSERT_EQ(result.status, 0) << result.err;
    std::ofstream(path("report.json")) << result.out;
    const std::string json = path("report.json");
    EXPECT_EQ(pythonOnJson(json, "[s['second'] for s in d['seconds']]", folder), "[1, 2]");
    EXPECT_EQ(pythonOnJson(json, "sorted(d['seconds'][0])", folder),
              "['erle_db', 'misalignment_db', 'second']");
    EXPECT_EQ(pythonOnJson(json, "d['frames']", folder), "12000");
    EXPECT_EQ(pythonOnJson(json, "d['settings']['mu']", folder), "0.25");
    EXPECT_EQ(pythonOnJson(json, "d['settings']['block_length'], d['settings']['delay']", folder),
              "(256, 0)");
    EXPECT_EQ(pythonOnJson(json, "d['clipped_samples']", folder), "0");
    // 1.5 s: the last whole second is the first; the half second after it is marked as such.
    EXPECT_EQ(pythonOnJson(json, "d['seconds'][1]['duration_s'], 'duration_s' in d['seconds'][0]",
                           folder),
              "(0.5, False)");
    EXPECT_EQ(pythonOnJson(json, "d['erle_last_second_db'] == d['seconds'][0]['erle_db']", folder),
              "True");
    EXPECT_EQ(pythonOnJson(json, "d['seconds'][1]['erle_db'] > 20 > d['erle_whole_db']", folder),
              "True");
    EXPECT_EQ(pythonOnJson(json, "0 < d['realtime_factor'] == d['processing_s'] / 1.5", folder),
              "True");
    // The misalignment falls as the filter converges, and ends far below the response.
    EXPECT_EQ(
        pythonOnJson(json,
                     "d['seconds'][1]['misalignment_db'] < d['seconds'][0]['misalignment_db'] "
                     "and d['misalignment_final_db'] < -20",
                     folder),
        "True");
    EXPECT_EQ(result.err, "");
}

TEST_F(RunReport, ValuesThatAreNotFiniteAreNull) {
    TestSound silent = scene.target;
    silent.samples.assign(silent.samples.size(), 0);
    writeSound(path("silent.wav"), silent);
    const ProgramResult result = runHost({"run", "--source", path("source.wav"), "--target",
                                          path("silent.wav"), "--error", path("e.wav"), "--json"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::ofstream(path("report.json")) << result.out;
    EXPECT_EQ(
        pythonOnJson(path("report.json"), "d['erle_whole_db'], d['seconds'][0]['erle_db']", folder),
        "(None, None)");
}

TEST_F(RunReport, QuietPrintsNothingAndTheErrorCanGoToStandardOutput) {
    const ProgramResult quiet = runHost(run({"--error", path("e.wav"), "--quiet"}));
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");

    const ProgramResult piped = runHost(run({"--error", "-"}));
    ASSERT_EQ(piped.status, 0) << piped.err;
    // The report moves to standard error, the scripts' line included.
    EXPECT_NE(piped.err.find("real-time factor: "), std::string::npos) << piped.err;
    EXPECT_NE(piped.err.find("error:   standard output"), std::string::npos) << piped.err;
    std::ofstream(path("piped.wav"), std::ios::binary) << piped.out;
    const TestSound error = readSound(path("piped.wav"));
    EXPECT_EQ(error.frames(), kFrames);
    EXPECT_EQ(error.format, kPcm16);
}

// Into a real pipe the error goes as AU, which a reader at the other end (SoX here) takes.
TEST_F(RunReport, ThroughAPipeTheErrorGoesAsAu) {
    std::string command = std::string("'") + QUENBAR_HOST_PROGRAM + "'";
    for (const auto& a : run({"--error", "-", "--quiet"})) command += " '" + a + "'";
    command += " 2>'" + path("err") + "' | sox -t au - '" + path("fromsox.wav") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << slurpFile(path("err"));
    EXPECT_EQ(slurpFile(path("err")),
              "note: standard output is a pipe; the error goes to it as AU\n");
    const TestSound error = readSound(path("fromsox.wav"));
    EXPECT_EQ(error.frames(), kFrames);
    const ProgramResult file = runHost(run({"--error", path("e.wav"), "--quiet"}));
    ASSERT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(error.samples, readSound(path("e.wav")).samples);
}

TEST_F(RunReport, TheExtensionPicksTheFormatAndTheSubtypeIsChosen) {
    const struct {
        const char* name;
        const char* subtype;
        int format;
    } cases[] = {
        {"e.flac", nullptr, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"e.aiff", "pcm24", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
        {"e.wav", "float", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {"e.w64", "double", SF_FORMAT_W64 | SF_FORMAT_DOUBLE},
        {"no-extension", nullptr, kPcm16},
        // The lossy codecs bring their own encoding, whatever the target's.
        {"e.ogg", nullptr, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {"e.opus", nullptr, SF_FORMAT_OGG | SF_FORMAT_OPUS},
    };
    for (const auto& c : cases) {
        std::vector<std::string> more = {"--error", path(c.name), "--quiet"};
        if (c.subtype != nullptr) more.insert(more.end(), {"--error-subtype", c.subtype});
        const ProgramResult result = runHost(run(more));
        ASSERT_EQ(result.status, 0) << c.name << "\n" << result.err;
        const TestSound error = readSound(path(c.name));
        EXPECT_EQ(error.format, c.format) << c.name;
        EXPECT_EQ(error.frames(), kFrames) << c.name;
    }
}

// A float target beyond full scale with a step size of 0: the error is the target, which a
// 16-bit error can hold only clipped; a float one keeps it.
TEST_F(RunReport, ClippedSamplesAreCountedAndWarnedAbout) {
    TestSound loud = scene.target;
    loud.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    writeSound(path("loud.wav"), loud);
    // Twice the scale, written as floats: values beyond 1 survive in the file.
    std::vector<float> values;
    size_t beyond = 0;
    for (const double v : readDoubles(path("loud.wav"))) {
        values.push_back(static_cast<float>(8.0 * v));
        beyond += std::abs(8.0 * v) > 1.0 ? 1 : 0;
    }
    ASSERT_TRUE(writeFloats(path("loud.wav"), loud.sampleRate, 1, values));
    ASSERT_GT(beyond, 0u);

    const std::vector<std::string> base = {
        "run", "--source", path("source.wav"), "--target", path("loud.wav"), "--mu", "0", "--json"};
    std::vector<std::string> pcm = base;
    pcm.insert(pcm.end(), {"--error", path("e16.wav"), "--error-subtype", "pcm16"});
    const ProgramResult clipped = runHost(pcm);
    ASSERT_EQ(clipped.status, 0) << clipped.err;
    EXPECT_NE(clipped.err.find("warning: " + std::to_string(beyond) + " sample(s) of the error"),
              std::string::npos)
        << clipped.err;
    std::ofstream(path("clipped.json")) << clipped.out;
    EXPECT_EQ(pythonOnJson(path("clipped.json"), "d['clipped_samples']", folder),
              std::to_string(beyond));

    std::vector<std::string> floating = base;
    floating.insert(floating.end(), {"--error", path("ef.wav")});
    const ProgramResult kept = runHost(floating);
    ASSERT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(kept.err, "");
    EXPECT_EQ(readDoubles(path("ef.wav")), readDoubles(path("loud.wav")));
}

// One stereo file carries both ends: the far end in channel 1, the microphone in channel 0.
TEST_F(RunReport, EachFileGivesItsOwnChannel) {
    TestSound both = scene.source;
    both.channels = 2;
    both.samples.clear();
    for (size_t i = 0; i < kFrames; ++i) {
        both.samples.push_back(scene.target.samples[i]);
        both.samples.push_back(scene.source.samples[i]);
    }
    writeSound(path("both.wav"), both);
    const ProgramResult split = runHost(
        {"run", "--source", path("both.wav"), "--target", path("both.wav"), "--source-channel", "1",
         "--target-channel", "0", "--error", path("e.wav"), "--block", "256"});
    ASSERT_EQ(split.status, 0) << split.err;
    EXPECT_NE(split.out.find("source channel 1, target channel 0"), std::string::npos) << split.out;
    const ProgramResult apart = runHost(run({"--error", path("e2.wav")}));
    ASSERT_EQ(apart.status, 0) << apart.err;
    EXPECT_EQ(readSound(path("e.wav")).samples, readSound(path("e2.wav")).samples);
}

// The last partial block: padded, the error is as long as the target and the taps are those
// of the last whole block; dropped, the error ends with that block and the taps are the same.
TEST_F(RunReport, TheTailIsPaddedOrDroppedAndTheTapsAreTheLastWholeBlocks) {
    const ProgramResult padded =
        runHost(run({"--error", path("pad.wav"), "--taps", path("pad.csv")}));
    ASSERT_EQ(padded.status, 0) << padded.err;
    EXPECT_NE(padded.out.find("blocks:  47 of 256 samples (the last one padded with 32 zeros; the "
                              "taps are those after block 46)"),
              std::string::npos)
        << padded.out;
    const ProgramResult dropped =
        runHost(run({"--error", path("drop.wav"), "--taps", path("drop.csv"), "--tail", "drop"}));
    ASSERT_EQ(dropped.status, 0) << dropped.err;
    EXPECT_NE(dropped.out.find("blocks:  46 of 256 samples (the last 224 samples dropped)"),
              std::string::npos)
        << dropped.out;
    EXPECT_EQ(readSound(path("pad.wav")).frames(), kFrames);
    EXPECT_EQ(readSound(path("drop.wav")).frames(), 46u * 256u);
    EXPECT_EQ(slurpFile(path("pad.csv")), slurpFile(path("drop.csv")));
    const auto padSamples = readSound(path("pad.wav")).samples;
    const auto dropSamples = readSound(path("drop.wav")).samples;
    EXPECT_TRUE(std::equal(dropSamples.begin(), dropSamples.end(), padSamples.begin()));
}

// A target that leads its source by 40 samples cannot be cancelled by a causal filter: the
// program says so and gives the lag it found.
TEST_F(RunReport, ANegativeErleComesWithTheLikelyCause) {
    TestSound early = scene.source;
    early.samples.erase(early.samples.begin(), early.samples.begin() + 40);
    early.samples.resize(kFrames, 0);
    for (auto& s : early.samples) s = -s;
    writeSound(path("early.wav"), early);
    // Echo plus the early copy: the filter cannot model the part that comes first.
    const ProgramResult result =
        runHost({"run", "--source", path("source.wav"), "--target", path("early.wav"), "--error",
                 path("e.wav"), "--block", "256", "--mu", "0.9"});
    ASSERT_EQ(result.status, 0) << result.err;
    const double whole = summaryErle(result.out, "whole run");
    ASSERT_LT(whole, 0.0) << result.out;
    EXPECT_NE(result.err.find("hint: the error is louder than the target"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("The target leads the source by 40 samples"), std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("do not correlate"), std::string::npos) << result.err;
}

// Two unrelated noises (the target the source backwards): the correlation has no clear peak,
// so the hint blames no lag and names the other causes.
TEST_F(RunReport, UnrelatedRecordingsGetTheOtherCausesNotALag) {
    TestSound unrelated = scene.source;
    std::reverse(unrelated.samples.begin(), unrelated.samples.end());
    writeSound(path("unrelated.wav"), unrelated);
    const ProgramResult result =
        runHost({"run", "--source", path("source.wav"), "--target", path("unrelated.wav"),
                 "--error", path("e.wav"), "--block", "256", "--mu", "0.9"});
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_LT(summaryErle(result.out, "whole run"), 0.0) << result.out;
    EXPECT_NE(result.err.find("The source and the target do not correlate clearly"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("Other likely causes: --source and --target swapped"),
              std::string::npos)
        << result.err;
    for (const char* lag : {"leads the source", "lags the source", "peaks at a lag"}) {
        EXPECT_EQ(result.err.find(lag), std::string::npos) << lag << "\n" << result.err;
    }
}

}  // namespace
