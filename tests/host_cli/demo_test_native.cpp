// The built-in demo: both scenes, their tables and the picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli_harness.h"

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

double lastField(const std::string& row) {
    return std::stod(row.substr(row.find_last_of(',') + 1));
}

TEST(Demo, IdentificationConvergesAndFindsTheResponse) {
    const ProgramResult result = runHost({"demo", "--scene", "identify", "--csv"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto convergence = csvSection(result.out, "identify_convergence");
    // 10 s of 16 kHz rounded up to whole blocks of 1024: 10.24 s, eleven rows.
    ASSERT_EQ(convergence.size(), 11u) << result.out;
    // Misalignment of the taps, last column: far below the response after ten seconds.
    EXPECT_LT(lastField(convergence.back()), -20.0) << convergence.back();
    EXPECT_LT(lastField(convergence.back()), lastField(convergence.front()));
    const auto taps = csvSection(result.out, "identify_taps");
    EXPECT_EQ(taps.size(), 1024u);
    EXPECT_EQ(csvSection(result.out, "identify_cost").size(), 1u);
}

TEST(Demo, DrawsBothScenesIntoOnePicture) {
    ScratchFolder folder;
    const std::string picture = folder.path("demo.png");
    const ProgramResult result = runHost({"demo", "--picture", picture});
    ASSERT_EQ(result.status, 0) << result.err;
    for (const char* text : {"identify:", "speech:", "ERLE Speex dB", "double talk", "ns/sample"}) {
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
