// The built-in demo: both scenes, their tables and the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/host_cli/cli_harness.h"

namespace {

// The CSV section `name`, as its lines after the header.
std::vector<std::string> csvSection(const std::string& text, const std::string& name) {
    std::istringstream in(text);
    std::string line;
    std::vector<std::string> rows;
    bool inside = false;
    bool header = false;
    while (std::getline(in, line)) {
        if (line.rfind("# ", 0) == 0) {
            inside = line == "# " + name;
            header = inside;
            continue;
        }
        if (!inside) continue;
        if (header) {
            header = false;
            continue;
        }
        rows.push_back(line);
    }
    return rows;
}

// The header line of the CSV section `name`.
std::vector<std::string> csvHeader(const std::string& text, const std::string& name) {
    const auto at = text.find("# " + name + "\n");
    if (at == std::string::npos) return {};
    const size_t begin = at + name.size() + 3;
    std::istringstream line(text.substr(begin, text.find('\n', begin) - begin));
    std::vector<std::string> names;
    for (std::string field; std::getline(line, field, ',');) names.push_back(field);
    return names;
}

// The field of `row` under the header's `column`; NaN when it is empty or missing.
double field(const std::string& row, const std::vector<std::string>& header,
             const std::string& column) {
    const auto at = std::find(header.begin(), header.end(), column);
    std::istringstream line(row);
    std::string value;
    for (auto i = header.begin(); i <= at && i != header.end(); ++i) std::getline(line, value, ',');
    return at == header.end() || value.empty() ? std::nan("") : std::stod(value);
}

TEST(Demo, IdentificationConvergesAndFindsTheResponse) {
    const ProgramResult result = runHost({"demo", "--scene", "identify", "--csv"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto convergence = csvSection(result.out, "identify_convergence");
    const auto header = csvHeader(result.out, "identify_convergence");
    // 10 s of 16 kHz rounded up to whole blocks of 1024: 10.24 s, eleven rows.
    ASSERT_EQ(convergence.size(), 11u) << result.out;
    // The misalignment of the module's and the robust filter's taps: far below the response
    // after ten seconds. On noise the robust control settles where the module does.
    for (const char* system : {"module", "robust"}) {
        const std::string column = std::string("misalignment_") + system + "_db";
        EXPECT_LT(field(convergence.back(), header, column), -20.0) << system << result.out;
        EXPECT_LT(field(convergence.back(), header, column),
                  field(convergence.front(), header, column))
            << system;
    }
    EXPECT_NEAR(field(convergence.back(), header, "erle_robust_db"),
                field(convergence.back(), header, "erle_module_db"), 1.0)
        << result.out;
    const auto taps = csvSection(result.out, "identify_taps");
    EXPECT_EQ(taps.size(), 1024u);
    EXPECT_EQ(csvHeader(result.out, "identify_taps"),
              (std::vector<std::string>{"index", "true", "module", "robust"}));
    EXPECT_EQ(csvSection(result.out, "identify_cost").size(), 1u);
}

// The speech scene's third column: the robust control, which `cancel` runs, stays above the
// microphone's level through double talk, where the module's filter is driven away, and ends
// the scene well above the module.
TEST(Demo, TheRobustColumnHoldsThroughDoubleTalk) {
    ScratchFolder empty;
    const ProgramResult result =
        runHost({"demo", "--scene", "speech", "--csv", "--voices", empty.path("")});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto header = csvHeader(result.out, "speech_convergence");
    EXPECT_EQ(header, (std::vector<std::string>{"second", "erle_module_db", "erle_robust_db",
                                                "erle_speex_db", "talk"}));
    double worstModule = HUGE_VAL, worstRobust = HUGE_VAL;
    for (const std::string& row : csvSection(result.out, "speech_convergence")) {
        if (row.find("double talk") == std::string::npos) continue;
        worstModule = std::min(worstModule, field(row, header, "erle_module_db"));
        worstRobust = std::min(worstRobust, field(row, header, "erle_robust_db"));
    }
    EXPECT_LT(worstModule, 0.0) << result.out;
    EXPECT_GT(worstRobust, 0.0) << result.out;
    const auto summary = csvSection(result.out, "speech_summary");
    const auto measures = csvHeader(result.out, "speech_summary");
    ASSERT_FALSE(summary.empty()) << result.out;
    EXPECT_EQ(measures, (std::vector<std::string>{"measure", "module", "robust", "speex"}));
    EXPECT_GT(field(summary[1], measures, "robust"), field(summary[1], measures, "module") + 10.0)
        << summary[1];
}

TEST(Demo, DrawsBothScenesIntoOnePicture) {
    ScratchFolder folder;
    const std::string picture = folder.path("demo.png");
    const ProgramResult result = runHost({"demo", "--picture", picture});
    ASSERT_EQ(result.status, 0) << result.err;
    for (const char* text :
         {"identify:", "speech:", "ERLE robust dB", "ERLE Speex dB", "double talk", "ns/sample"}) {
        EXPECT_NE(result.out.find(text), std::string::npos) << text << "\n" << result.out;
    }
    std::ifstream png(picture, std::ios::binary);
    char signature[8] = {};
    png.read(signature, sizeof signature);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
}

TEST(Demo, APictureNameWithQuotesIsOnlyAName) {
    // The names go into the plotting script and to gnuplot; a quote in the picture's name or in
    // the temporary folder's must not end a string there.
    ScratchFolder folder;
    const std::string picture = folder.path("it's'; \"set\" output 'other.png.png");
    const std::string temporary = folder.path("tmp'dir");
    std::filesystem::create_directory(temporary);
    const char* savedTemporary = std::getenv("TMPDIR");
    const std::string saved = savedTemporary != nullptr ? savedTemporary : "";
    setenv("TMPDIR", temporary.c_str(), 1);
    const ProgramResult result = runHost({"demo", "--scene", "identify", "--picture", picture});
    if (savedTemporary != nullptr) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    ASSERT_EQ(result.status, 0) << result.err;
    std::ifstream png(picture, std::ios::binary);
    char signature[8] = {};
    png.read(signature, sizeof signature);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    EXPECT_FALSE(std::ifstream(folder.path("other.png.png")).good());
}

TEST(Demo, SpeechSceneSaysWhenASyntheticVoiceStandsIn) {
    ScratchFolder empty;
    const ProgramResult result =
        runHost({"demo", "--scene", "speech", "--no-picture", "--voices", empty.path("")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("a synthetic speech-like signal stands in"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("double talk"), std::string::npos) << result.out;
}

}  // namespace
