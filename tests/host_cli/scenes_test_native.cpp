// `quenbar-host scenes`: the speech scenes, their truth and the side-by-side figures.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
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

// The robust control's figures of the 48-kHz rooms, in one block of the filter's 4096 taps or in
// blocks of `block`: last 5 s and after the talk (dB of echo reduction), and the residual
// during the talk against the near end (dB).
struct RoomFigures {
    static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    double room = kNone, roomTalk = kNone, afterTalk = kNone, inTalk = kNone;
};

RoomFigures robustRoomFigures(const char* block) {
    ScratchFolder folder;
    const std::string json = folder.path("scenes.json");
    std::vector<std::string> arguments = {"scenes",  "--scene",       "room-48k",
                                          "--scene", "room-48k-talk", "--json"};
    if (block != nullptr) arguments.insert(arguments.end(), {"--block", block});
    const ProgramResult result = runHost(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    std::ofstream(json) << result.out;
    const std::string text = pythonOnJson(
        json,
        "' '.join('%r %r' % (c['last_5s_db'], c['after_talk_db'] or 0.0) + ' ' +"
        " repr(c['residual_in_talk_db'] or 0.0) for s in d['scenes'] for c in s['cancellers']"
        " if c['name'] == 'robust')",
        folder);
    std::istringstream figures(text.substr(1, text.size() - 2));  // the repr's quotes off
    RoomFigures f;
    double unused = 0.0;
    figures >> f.room >> unused >> unused >> f.roomTalk >> f.afterTalk >> f.inTalk;
    EXPECT_TRUE(figures) << text;
    return f;
}

TEST(Scenes, TheRobustControlInShortBlocksHoldsItsOneBlockFigures) {
    // In blocks of 256 (5.3 ms) the control's statistics and decisions mean what they mean in
    // one block of 4096 (85 ms): the room as deep within a few dB, the near-end talker kept out
    // of the foreground, and the background, driven off by the talk, back from the foreground
    // at once. (Before they were made so: 47.4 against 60.4 dB, the talker leaking through at
    // -5 dB and 15 dB after it; the talk scene 47.8 against 56.8 dB over its last 5 s.)
    const RoomFigures whole = robustRoomFigures(nullptr);
    const RoomFigures shortBlocks = robustRoomFigures("256");
    EXPECT_GT(shortBlocks.room, whole.room - 5.0);
    EXPECT_GT(shortBlocks.roomTalk, whole.roomTalk - 5.0);
    EXPECT_LT(shortBlocks.inTalk, -40.0);
    EXPECT_LT(whole.inTalk, -40.0);
    EXPECT_GT(shortBlocks.afterTalk, whole.afterTalk - 6.0);
}

}  // namespace
