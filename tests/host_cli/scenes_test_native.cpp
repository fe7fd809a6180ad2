// `quenbar-host scenes`: the speech scenes, their truth and the side-by-side figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host_cli/cli_harness.h"

namespace {

double onSixteenBitGrid(double x) {
    return std::clamp(std::nearbyint(x * 32768.0), -32768.0, 32767.0) / 32768.0;
}

TEST(Scenes, TheTruthMakesUpTheMicrophoneSignal) {
    ScratchFolder folder;
    const ProgramResult result =
        runHost({"scenes", "--scene", "phone-8k-talk", "--write", folder.root(), "--json"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string scene = folder.path("phone-8k-talk");
    const std::vector<double> mic = readDoubles(scene + "/mic.wav");
    const std::vector<double> echo = readDoubles(scene + "/echo.wav");
    const std::vector<double> nearEnd = readDoubles(scene + "/near.wav");
    const std::vector<double> noise = readDoubles(scene + "/noise.wav");
    const std::vector<double> far = readDoubles(scene + "/far.wav");
    const std::vector<double> response = readDoubles(scene + "/response.wav");
    // 30 s at 8 kHz in whole blocks of 512.
    ASSERT_EQ(mic.size(), 240128u);
    ASSERT_EQ(far.size(), mic.size());
    ASSERT_EQ(echo.size(), mic.size());
    ASSERT_EQ(nearEnd.size(), mic.size());
    ASSERT_EQ(noise.size(), mic.size());
    size_t talking = 0;
    double echoEnergy = 0.0, noiseEnergy = 0.0;
    for (size_t i = 0; i < mic.size(); ++i) {
        ASSERT_EQ(mic[i], onSixteenBitGrid(echo[i] + nearEnd[i] + noise[i])) << i;
        ASSERT_EQ(far[i], onSixteenBitGrid(far[i])) << i;
        if (nearEnd[i] != 0.0) ++talking;
        echoEnergy += echo[i] * echo[i];
        noiseEnergy += noise[i] * noise[i];
    }
    // Three and a half seconds of double talk; noise well below the echo; the path fits the
    // filter.
    EXPECT_GT(talking, 8000u * 3);
    EXPECT_LE(talking, 8000u * 7 / 2);
    EXPECT_LT(10.0 * std::log10(noiseEnergy / echoEnergy), -40.0);
    EXPECT_LT(response.size(), 512u);

    for (const char* key : {"\"name\": \"module\"", "\"name\": \"Speex\"", "\"last_5s_db\"",
                            "\"time_to_20db_s\"", "\"after_talk_db\"", "\"residual_in_talk_db\""}) {
        EXPECT_NE(result.out.find(key), std::string::npos) << key << "\n" << result.out;
    }
}

TEST(Scenes, EveryRateAndCaseIsThere) {
    // A bad command line: the usage status, the scenes named.
    const ProgramResult result = runHost({"scenes", "--scene", "nothing"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(runHost({"scenes", "--mu", "1.5"}).status, 2);
    for (const char* name : {"phone-8k", "phone-8k-talk", "wide-16k", "wide-16k-change", "room-48k",
                             "room-48k-talk", "noise-8k", "noise-16k", "noise-48k"}) {
        EXPECT_NE(result.err.find(name), std::string::npos) << name << "\n" << result.err;
    }
}

TEST(Scenes, TheTablesNameTheirSceneAndFigures) {
    const ProgramResult result = runHost({"scenes", "--scene", "noise-8k"});
    ASSERT_EQ(result.status, 0) << result.err;
    for (const char* text : {"noise-8k: 8000 Hz, 512 taps", "last 5 s dB", "misalignment dB",
                             "identification (white noise)", "Speex: frames of 256"}) {
        EXPECT_NE(result.out.find(text), std::string::npos) << text << "\n" << result.out;
    }
}

// The robust control's figures of the named scenes, in one block of each scene's filter or in
// blocks of `block`: last 5 s and after the talk (dB of echo reduction, 0 without talk), and
// the residual during the talk against the near end (dB, 0 without talk), in the order named.
struct RobustFigures {
    double last5s = 0.0, afterTalk = 0.0, inTalk = 0.0;
};

std::vector<RobustFigures> robustFigures(const std::vector<std::string>& scenes,
                                         const char* block) {
    ScratchFolder folder;
    const std::string json = folder.path("scenes.json");
    std::vector<std::string> arguments = {"scenes", "--json"};
    for (const std::string& scene : scenes) arguments.insert(arguments.end(), {"--scene", scene});
    if (block != nullptr) arguments.insert(arguments.end(), {"--block", block});
    const ProgramResult result = runHost(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    std::ofstream(json) << result.out;
    const std::string text = pythonOnJson(
        json,
        "' '.join('%r %r %r' % (c['last_5s_db'], c['after_talk_db'] or 0.0,"
        " c['residual_in_talk_db'] or 0.0) for s in d['scenes'] for c in s['cancellers']"
        " if c['name'] == 'robust')",
        folder);
    std::istringstream values(text.substr(1, text.size() - 2));  // the repr's quotes off
    std::vector<RobustFigures> figures(scenes.size());
    for (RobustFigures& f : figures) values >> f.last5s >> f.afterTalk >> f.inTalk;
    EXPECT_TRUE(values) << text;
    return figures;
}

// In blocks of 256 (128 at 8 kHz: the telephone's 16 ms) the robust control cancels as deep as
// in one block of the filter's length, on every speech scene: the partitions filter with the
// weights it adapts in whole blocks, so the figures agree to rounding. (Adapting in the
// partitions themselves, the rooms and the path change were 3 to 6 dB short of them.)
TEST(Scenes, TheRobustControlInShortBlocksHoldsItsOneBlockFigures) {
    const struct {
        const char* block;
        std::vector<std::string> scenes;
    } groups[] = {{"128", {"phone-8k", "phone-8k-talk"}},
                  {"256", {"wide-16k", "wide-16k-change", "room-48k", "room-48k-talk"}}};
    for (const auto& group : groups) {
        const std::vector<RobustFigures> whole = robustFigures(group.scenes, nullptr);
        const std::vector<RobustFigures> shortBlocks = robustFigures(group.scenes, group.block);
        ASSERT_EQ(whole.size(), shortBlocks.size());
        for (size_t i = 0; i < whole.size(); ++i) {
            SCOPED_TRACE(group.scenes[i] + " in blocks of " + group.block);
            EXPECT_GT(whole[i].last5s, 35.0);
            EXPECT_NEAR(shortBlocks[i].last5s, whole[i].last5s, 0.01);
            EXPECT_NEAR(shortBlocks[i].afterTalk, whole[i].afterTalk, 0.01);
            // The near-end talker kept out of the foreground.
            EXPECT_LE(shortBlocks[i].inTalk, group.scenes[i].ends_with("-talk") ? -40.0 : 0.0);
        }
    }
}

}  // namespace
