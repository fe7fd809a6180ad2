// Real compressed and uncompressed recordings, written by libsndfile, read by the real program: a
// header's length is held to what its file can hold by the file's own encoding (a FLAC or an
// ADPCM WAV is smaller than its samples' width says), and a header that claims more than any
// encoding could put in its bytes is still refused.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/host_cli/cli_harness.h"

namespace {

constexpr char kSpeech[] = "/usr/share/sounds/alsa/Front_Center.wav";

TEST(InputFormats, CompressedAndPlainRecordingsAreReadAndALyingHeaderIsRefused) {
    ScratchFolder folder;
    const auto path = [&](const std::string& name) { return folder.path(name); };
    const TestSound speech = readSound(kSpeech);
    const TestScene scene = makeTestScene(24000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    TestSound silence;
    silence.sampleRate = 8000;
    silence.samples.assign(size_t{8000} * 600, 0);  // ten minutes
    const auto as = [](TestSound sound, int format) {
        sound.format = format;
        return sound;
    };
    writeSound(path("scene-source.wav"), scene.source);
    writeSound(path("silence.wav"), as(silence, SF_FORMAT_WAV | SF_FORMAT_PCM_16));

    const struct {
        std::string name;
        TestSound sound;
        std::string source;          // the far end beside it
        bool smallerThanItsSamples;  // the file holds fewer bytes than frames × 2
    } accepted[] = {
        {"speech.flac", as(speech, SF_FORMAT_FLAC | SF_FORMAT_PCM_16), kSpeech, true},
        {"speech24.flac", as(speech, SF_FORMAT_FLAC | SF_FORMAT_PCM_24), kSpeech, true},
        {"scene.flac", as(scene.target, SF_FORMAT_FLAC | SF_FORMAT_PCM_16),
         path("scene-source.wav"), true},
        {"silence.flac", as(silence, SF_FORMAT_FLAC | SF_FORMAT_PCM_16), path("silence.wav"), true},
        {"speech.ogg", as(speech, SF_FORMAT_OGG | SF_FORMAT_VORBIS), kSpeech, true},
        {"speech.opus", as(speech, SF_FORMAT_OGG | SF_FORMAT_OPUS), kSpeech, true},
        {"scene-ima.wav", as(scene.target, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM),
         path("scene-source.wav"), true},
        {"scene-ms.wav", as(scene.target, SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM),
         path("scene-source.wav"), true},
        {"scene-gsm.wav", as(scene.target, SF_FORMAT_WAV | SF_FORMAT_GSM610),
         path("scene-source.wav"), true},
        {"scene-g721.au", as(scene.target, SF_FORMAT_AU | SF_FORMAT_G721_32),
         path("scene-source.wav"), true},
        {"scene-ulaw.wav", as(scene.target, SF_FORMAT_WAV | SF_FORMAT_ULAW),
         path("scene-source.wav"), true},
        {"scene.wav", as(scene.target, SF_FORMAT_WAV | SF_FORMAT_PCM_16), path("scene-source.wav"),
         false},
        {"scene.aiff", as(scene.target, SF_FORMAT_AIFF | SF_FORMAT_FLOAT), path("scene-source.wav"),
         false},
    };
    for (const auto& c : accepted) {
        const std::string target = path(c.name);
        writeSound(target, c.sound);
        const int64_t frames = soundFrames(target);
        ASSERT_GT(frames, 0) << c.name;
        if (c.smallerThanItsSamples) {
            // The width of its samples alone would have refused it.
            EXPECT_LT(std::filesystem::file_size(target), static_cast<uintmax_t>(frames) * 2)
                << c.name;
        }
        for (const std::string command : {"run", "cancel"}) {
            const std::string error = path(c.name + "-" + command + "-error.wav");
            // The error in 16-bit PCM: no encoder of the lossy or ADPCM inputs is asked to write
            // it.
            const ProgramResult result =
                runHost({command, "--source", c.source, "--target", target, "--error", error,
                         "--error-subtype", "pcm16", "--quiet"});
            EXPECT_EQ(result.status, 0) << command << " " << c.name << "\n" << result.err;
            EXPECT_EQ(soundFrames(error), frames) << command << " " << c.name;
        }
    }

    // The same FLAC claiming 2^36 - 1 frames in its few bytes, as source or target.
    TestSound slow = as(scene.target, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    slow.samples.resize(300);
    slow.sampleRate = 100;
    writeSound(path("claims.flac"), slow);
    claimFlacFrames(path("claims.flac"), (uint64_t{1} << 36) - 1);
    const std::string refusal = "error: cannot read " + path("claims.flac") +
                                ": its header claims 68719476735 frames, more than its " +
                                std::to_string(std::filesystem::file_size(path("claims.flac"))) +
                                " bytes can hold\n";
    for (const std::string command : {"run", "cancel"}) {
        for (const bool asSource : {false, true}) {
            const std::string claims = path("claims.flac");
            const std::string other = path("scene-source.wav");
            const ProgramResult result =
                runHost({command, "--source", asSource ? claims : other, "--target",
                         asSource ? other : claims, "--error", path("refused.wav")});
            EXPECT_EQ(result.status, 1) << command << " " << asSource;
            EXPECT_EQ(result.err, refusal) << command << " " << asSource;
            EXPECT_FALSE(std::filesystem::exists(path("refused.wav"))) << command;
        }
    }
}

// Without --error-subtype the error takes the target's encoding where its format holds it, and
// 24-bit samples (for a target of more than 16 bits) or 16-bit ones, with a note, where it does
// not; a GSM 6.10 or G.721 WAV (whose encoding
// libsndfile cannot seek in) has its length known and stays a WAV.
TEST(InputFormats, TheErrorTakesTheTargetsEncodingOr16BitSamplesWhereItsFormatCannot) {
    ScratchFolder folder;
    const TestScene scene = makeTestScene(24000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    writeSound(folder.path("source.wav"), scene.source);
    const struct {
        std::string target;
        int targetFormat;
        std::string error;
        int errorFormat;  // as read back
    } cases[] = {
        {"gsm.wav", SF_FORMAT_WAV | SF_FORMAT_GSM610, "e.wav", SF_FORMAT_WAV | SF_FORMAT_GSM610},
        {"g721.wav", SF_FORMAT_WAV | SF_FORMAT_G721_32, "e.wav", SF_FORMAT_WAV | SF_FORMAT_G721_32},
        {"ulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, "e.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW},
        {"gsm.wav", SF_FORMAT_WAV | SF_FORMAT_GSM610, "e.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "e.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"opus.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, "e.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "e.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "e.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {"pcm32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, "e.flac",
         SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "e.au", SF_FORMAT_AU | SF_FORMAT_FLOAT},
    };
    for (const auto& c : cases) {
        TestSound target = scene.target;
        target.format = c.targetFormat;
        const std::string targetPath = folder.path(c.target);
        writeSound(targetPath, target);
        const int written = c.errorFormat & SF_FORMAT_SUBMASK;
        const bool converted = written != (c.targetFormat & SF_FORMAT_SUBMASK);
        const std::string note = written == SF_FORMAT_PCM_24
                                     ? "the error is written as 24-bit samples"
                                     : "the error is written as 16-bit samples";
        for (const std::string command : {"run", "cancel"}) {
            const std::string error = folder.path(command + "-" + c.target + "-" + c.error);
            const ProgramResult result =
                runHost({command, "--source", folder.path("source.wav"), "--target", targetPath,
                         "--error", error, "--quiet"});
            const std::string where = command + " " + c.target + " -> " + c.error;
            ASSERT_EQ(result.status, 0) << where << "\n" << result.err;
            EXPECT_EQ(readSound(error).format, c.errorFormat) << where;
            EXPECT_EQ(soundFrames(error), soundFrames(targetPath)) << where;
            EXPECT_EQ(result.err.find(note) != std::string::npos, converted) << where << "\n"
                                                                             << result.err;
        }
    }
}

}  // namespace
