// `quenbar-host cancel`: the engine's filter on two recordings with no module loaded. On the
// module's step control it computes what `run --samples double` computes, bit for bit; its JSON
// document carries the filter's settings and counters; it needs no module file.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "tests/host_cli/cli_harness.h"

namespace {

// Runs `quenbar-host cancel` on a generated scene and checks its error signal, taps, JSON document
// and printed report. The CancelCommand fixture writes the recordings, and its cancel helper
// starts a command line on them to which a test adds options. Several tests run the program twice
// and compare the two results, either `cancel` with `run` or a partitioned filter with a whole
// one. JSON output is saved to a file and queried through pythonOnJson, so the expected values are
// written the way Python prints them.
constexpr int kPcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr size_t kFrames = 20000;  // 2.5 s at 8 kHz: not a whole number of blocks

// Reads in binary mode so the comparison sees the bytes as written. A file that cannot be opened
// gives an empty string, so callers check the program's status first.
std::string slurpText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the inputs anew for each test: source and target as mono files, both together as one
// stereo file, and the scene's response for --truth.
class CancelCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        const TestScene scene = makeTestScene(kFrames, kPcm16);
        writeSound(path("source.wav"), scene.source);
        writeSound(path("target.wav"), scene.target);
        TestSound stereo;
        stereo.channels = 2;
        stereo.format = kPcm16;
        // Samples are interleaved, one frame at a time: channel 0 holds the target and channel 1
        // the source. A test that picks channels from this file must therefore ask for source
        // channel 1 and target channel 0.
        for (size_t n = 0; n < kFrames; ++n) {
            stereo.samples.push_back(scene.target.samples[n]);
            stereo.samples.push_back(scene.source.samples[n]);
        }
        writeSound(path("stereo.wav"), stereo);
        TestSound truth;
        truth.format = SF_FORMAT_WAV | SF_FORMAT_DOUBLE;
        // The samples are 32-bit integers with full scale at 2^31, so a response value of 0.5
        // becomes 1073741824. Values must stay below 1.0, as 1.0 itself would be 2147483648, one
        // more than an int32_t can hold.
        for (double h : scene.response) {
            truth.samples.push_back(static_cast<int32_t>(std::lround(h * 2147483648.0)));
        }
        writeSound(path("truth.wav"), truth);
    }
    std::string path(const std::string& name) const { return folder.path(name); }
    // Leaves out --error, which each test supplies with a file name of its own choice.
    std::vector<std::string> cancel(std::vector<std::string> more) const {
        std::vector<std::string> arguments = {"cancel", "--source", path("source.wav"), "--target",
                                              path("target.wav")};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
    ScratchFolder folder;
};

TEST_F(CancelCommand, ModuleControlIsRunWithDoubleSamplesBitForBit) {
    // Each row pairs the options of the two commands for the same filter; what `cancel` calls
    // --length is --block for `run`. The empty first row compares the defaults of both. The others
    // vary the step size, the delay, the extreme lengths 1 and 4096, the handling of the tail, and
    // the choice of channels.
    const struct {
        std::vector<std::string> files;  // the inputs, when not source.wav and target.wav
        std::vector<std::string> cancel;
        std::vector<std::string> run;
    } cases[] = {
        {{}, {}, {}},
        {{},
         {"--length", "256", "--mu", "0.123456789012345"},
         {"--block", "256", "--mu", "0.123456789012345"}},
        {{},
         {"--length", "64", "--mu", "1e-7", "--delay", "3"},
         {"--block", "64", "--mu", "1e-7", "--delay", "3"}},
        {{}, {"--length", "1", "--mu", "0.9999999999"}, {"--block", "1", "--mu", "0.9999999999"}},
        {{}, {"--length", "4096", "--tail", "drop"}, {"--block", "4096", "--tail", "drop"}},
        {{"--source", path("stereo.wav"), "--target", path("stereo.wav")},
         {"--source-channel", "1", "--target-channel", "0", "--length", "128"},
         {"--source-channel", "1", "--target-channel", "0", "--block", "128"}},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.cancel) shown += a + " ";
        // Puts the command name first, then the input files, then the options. An empty `files`
        // stands for the two mono recordings.
        auto withFiles = [&](std::vector<std::string> arguments, const char* command) {
            std::vector<std::string> all = {command};
            if (c.files.empty()) {
                all.insert(all.end(),
                           {"--source", path("source.wav"), "--target", path("target.wav")});
            } else {
                all.insert(all.end(), c.files.begin(), c.files.end());
            }
            all.insert(all.end(), arguments.begin(), arguments.end());
            return all;
        };
        std::vector<std::string> ours = c.cancel;
        // The module's control has to be asked for, since `cancel` uses the robust one by default.
        // The double subtype stores the error signal without rounding to fewer bits, which could
        // hide a small difference.
        ours.insert(ours.end(),
                    {"--control", "module", "--error", path("cancel.wav"), "--error-subtype",
                     "double", "--taps", path("cancel.csv"), "--quiet"});
        std::vector<std::string> theirs = c.run;
        theirs.insert(theirs.end(),
                      {"--samples", "double", "--error", path("run.wav"), "--error-subtype",
                       "double", "--taps", path("run.csv"), "--quiet"});
        const ProgramResult cancelled = runHost(withFiles(ours, "cancel"));
        const ProgramResult run = runHost(withFiles(theirs, "run"));
        // The output names are reused for every row. Stopping at a failed run keeps files left by
        // an earlier row from being compared.
        ASSERT_EQ(cancelled.status, 0) << shown << cancelled.err;
        ASSERT_EQ(run.status, 0) << shown << run.err;
        const std::vector<double> error = readDoubles(path("cancel.wav"));
        // Two empty signals would compare equal, so the comparison below means something only once
        // this holds.
        EXPECT_FALSE(error.empty()) << shown;
        EXPECT_EQ(error, readDoubles(path("run.wav"))) << shown;
        EXPECT_EQ(slurpText(path("cancel.csv")), slurpText(path("run.csv"))) << shown;
    }
}

TEST_F(CancelCommand, JsonHoldsTheFiltersSettingsAndCounters) {
    const ProgramResult result =
        runHost(cancel({"--error", path("e.wav"), "--json", "--truth", path("truth.wav"),
                        "--length", "256", "--mu", "0.25", "--delay", "1"}));
    ASSERT_EQ(result.status, 0) << result.err;
    std::ofstream(path("cancel.json")) << result.out;
    const std::string json = path("cancel.json");
    // Python prints a dictionary in the order of its document, so this fixes the order of the keys
    // as well as their values. No --partition was given, so partition and latency both equal the
    // length, 256.
    EXPECT_EQ(pythonOnJson(json, "d['settings']", folder),
              "{'control': 'robust', 'length': 256, 'partition': 256, 'latency': 256, 'mu': 0.25, "
              "'delay': 1, 'rate': 8000, 'source_channel': 0, 'target_channel': 0, 'tail': "
              "'pad'}");
    EXPECT_EQ(pythonOnJson(json, "d['self_resets'], d['background_resets']", folder), "(0, 0)");
    // 20000 / 256 is 78.125, so 79 blocks are needed; they hold 20224 samples, 224 more than were
    // recorded.
    EXPECT_EQ(pythonOnJson(json, "d['frames'], d['blocks'], d['padded_samples']", folder),
              "(20000, 79, 224)");
    // The recording lasts 20000 / 8000 = 2.5 s, and the final half second gets an entry of its
    // own.
    EXPECT_EQ(pythonOnJson(json, "[s['second'] for s in d['seconds']]", folder), "[1, 2, 3]");
    EXPECT_EQ(pythonOnJson(json, "d['misalignment_final_db'] < -20", folder), "True");
    EXPECT_EQ(pythonOnJson(json, "d['erle_last_second_db'] > 10", folder), "True");
    // The factor is processing time divided by the 2.5 s of sound. The equality is exact, so both
    // numbers must be printed with enough digits to survive being read back.
    EXPECT_EQ(pythonOnJson(json, "0 < d['realtime_factor'] == d['processing_s'] / 2.5", folder),
              "True");
    EXPECT_EQ(result.err, "");

    // The module's control names itself; the figures every such command reports are run's.
    const ProgramResult module =
        runHost(cancel({"--error", path("e.wav"), "--json", "--control", "module"}));
    ASSERT_EQ(module.status, 0) << module.err;
    std::ofstream(path("module.json")) << module.out;
    const ProgramResult run =
        runHost({"run", "--source", path("source.wav"), "--target", path("target.wav"), "--error",
                 path("r.wav"), "--json", "--samples", "double"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::ofstream(path("run.json")) << run.out;
    EXPECT_EQ(pythonOnJson(path("module.json"), "d['settings']['control']", folder), "'module'");
    // Compares what Python prints for these four keys in both documents. The settings are left out
    // because the two commands describe them differently.
    const std::string shared = "[d[k] for k in ('seconds', 'erle_whole_db', 'frames', 'blocks')]";
    EXPECT_EQ(pythonOnJson(path("module.json"), shared, folder),
              pythonOnJson(path("run.json"), shared, folder));
}

TEST_F(CancelCommand, TheReportNamesTheFilterAndItsCounters) {
    const ProgramResult result = runHost(cancel({"--error", path("e.wav"), "--length", "256"}));
    ASSERT_EQ(result.status, 0) << result.err;
    // 256 samples at 8000 Hz are 32 ms. The step size 0.3, the delay of 0 and the robust control
    // are defaults here, so changing a default changes this line.
    for (const char* line :
         {"filter:  256 taps in blocks of 256 (latency 256 samples, 32.00 ms), mu 0.3, adaptation "
          "delay 0 block(s), robust step control, 8000 Hz\n",
          "blocks:  79 of 256 samples (the last one padded with 224 zeros)\n",
          "resets:  0 by the recovery rules, 0 of the background filter\n", "  whole run  "}) {
        EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
    }
    EXPECT_GT(summaryErle(result.out, "last second"), 10.0) << result.out;
}

// --partition B runs the filter in blocks of B: the report and the JSON give the length, the
// partition and the latency, the blocks are of B samples, the taps are N; --partition N is the
// filter without partitions, bit for bit.
TEST_F(CancelCommand, PartitionSetsTheBlockAndTheLatency) {
    const ProgramResult result =
        runHost(cancel({"--error", path("p.wav"), "--length", "256", "--partition", "32", "--truth",
                        path("truth.wav"), "--taps", path("p.csv")}));
    ASSERT_EQ(result.status, 0) << result.err;
    // A block of 32 samples at 8000 Hz is 4 ms, an eighth of the unpartitioned latency. 20000 / 32
    // is exactly 625, so the line ends without a note about padding.
    for (const char* line :
         {"filter:  256 taps in blocks of 32 (latency 32 samples, 4.00 ms), mu 0.3, "
          "adaptation delay 0 block(s), robust step control, 8000 Hz\n",
          "blocks:  625 of 32 samples\n"}) {
        EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
    }
    // On the module's control as deep as the filter without partitions, within 1 dB.
    const ProgramResult module = runHost(cancel(
        {"--error", path("m.wav"), "--length", "256", "--partition", "32", "--control", "module"}));
    const ProgramResult unpartitioned =
        runHost(cancel({"--error", path("u.wav"), "--length", "256", "--control", "module"}));
    ASSERT_EQ(module.status, 0) << module.err;
    ASSERT_EQ(unpartitioned.status, 0) << unpartitioned.err;
    // Partitioning changes how the filter adapts, so the two depths need not be equal; the
    // partitioned one may be at most 1 dB worse.
    EXPECT_GT(summaryErle(module.out, "last second"),
              summaryErle(unpartitioned.out, "last second") - 1.0)
        << module.out << unpartitioned.out;
    const std::string taps = slurpText(path("p.csv"));
    EXPECT_EQ(std::count(taps.begin(), taps.end(), '\n'), 1 + 256);  // a heading, then N taps

    const ProgramResult json = runHost(
        cancel({"--error", path("j.wav"), "--length", "1024", "--partition", "128", "--json"}));
    ASSERT_EQ(json.status, 0) << json.err;
    std::ofstream(path("p.json")) << json.out;
    // The latency follows the partition, 128, and not the length, 1024.
    EXPECT_EQ(
        pythonOnJson(path("p.json"),
                     "[d['settings'][k] for k in ('length', 'partition', 'latency')]", folder),
        "[1024, 128, 128]");

    // A partition as long as the filter is a single block, so the output must match the run
    // without --partition sample for sample, under either control.
    for (const char* control : {"module", "robust"}) {
        const ProgramResult whole =
            runHost(cancel({"--error", path("w.wav"), "--error-subtype", "double", "--length",
                            "512", "--control", control, "--quiet"}));
        const ProgramResult partitioned =
            runHost(cancel({"--error", path("n.wav"), "--error-subtype", "double", "--length",
                            "512", "--partition", "512", "--control", control, "--quiet"}));
        ASSERT_EQ(whole.status, 0) << whole.err;
        ASSERT_EQ(partitioned.status, 0) << partitioned.err;
        EXPECT_EQ(readDoubles(path("w.wav")), readDoubles(path("n.wav"))) << control;
    }
}

TEST_F(CancelCommand, APartitionOutsideTheLengthIsAUsageError) {
    // 96 does not divide 1024, 2048 is longer than the filter, and -4 is negative. The mistake
    // must be found before the output is created, hence the check that x.wav is absent.
    for (const char* partition : {"96", "2048", "-4"}) {
        const ProgramResult result = runHost(
            cancel({"--error", path("x.wav"), "--length", "1024", "--partition", partition}));
        EXPECT_EQ(result.status, 2) << partition;
        EXPECT_NE(result.err.find("--partition"), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(path("x.wav")));
    }
}

// Passes a module path that does not exist: `cancel` must succeed all the same. The `run` call
// with the same path is the counterpart; its failure shows that the path really is unusable and
// that the option is heeded where a module is needed.
TEST_F(CancelCommand, NeedsNoModuleFile) {
    const std::string missing = path("no-such-module.so");
    const ProgramResult cancelled =
        runHost({"--module", missing, "cancel", "--source", path("source.wav"), "--target",
                 path("target.wav"), "--error", path("e.wav"), "--quiet"});
    EXPECT_EQ(cancelled.status, 0) << cancelled.err;
    EXPECT_TRUE(std::filesystem::exists(path("e.wav")));
    const ProgramResult run = runHost({"--module", missing, "run", "--source", path("source.wav"),
                                       "--target", path("target.wav"), "--error", path("r.wav")});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("no-such-module.so"), std::string::npos) << run.err;
}

TEST(CancelHelp, ListsEveryOption) {
    const ProgramResult help = runHost({"cancel", "--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option :
         {"--source", "--target", "--error", "--length", "--partition", "--mu", "--delay",
          "--control", "--taps", "--truth", "--tail", "--channel", "--source-channel",
          "--target-channel", "--error-subtype", "--json", "--quiet"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    // The help of `cancel` must not offer a module, which it does not use, nor --block, whose
    // place --length and --partition take.
    EXPECT_EQ(help.out.find("--module"), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find("--block"), std::string::npos) << help.out;
}

}  // namespace
