/*
 * Builds two echo scenes, each a far-end signal, a room response and a microphone signal mixed
 * from the echo, noise and, for speech, a near-end talker. Each scene draws its random parts from
 * one generator with a fixed seed, so the order of the draws is part of the result: the response
 * first, then any synthetic signals, then the noise. An inserted or moved draw changes what
 * follows it. The far end is padded to whole blocks and put on the 16-bit grid before the echo is
 * computed from it.
 */
#include "host/cli/demo_scenes.h"

#include <algorithm>
#include <cmath>

#include "host/cli/demo_signals.h"

#if QUENBAR_HOST_HAS_SOUND_FILES
#include "host/cli/voice_samples.h"
#endif

namespace {

constexpr size_t kBulkDelay = 96;      // 6 ms before the direct sound
constexpr size_t kDecaySamples = 640;  // 60 dB down after 40 ms
constexpr double kEchoGain = 0.5;
constexpr double kIdentifySeconds = 10.0;
constexpr double kExcitationLevel = 0.1;
constexpr double kNoiseBelowEchoDb = 40.0;

// The demo's rooms: 60 dB of decay after a bulk delay, scaled to the echo's gain.
constexpr qbhost::RoomShape kRoom{
    .bulkDelay = kBulkDelay, .decaySamples = kDecaySamples, .gain = kEchoGain};

// White noise kNoiseBelowEchoDb below the echo's level over the whole scene.
std::vector<double> noiseBelowEcho(qbhost::SeededRandom& random, const std::vector<double>& echo) {
    const double level = qbhost::levelBelow(qbhost::rms(echo, 0, echo.size()), kNoiseBelowEchoDb);
    return qbhost::whiteNoise(random, echo.size(), level);
}

// Rounds up to a multiple of the block length, which must be positive: 160000 samples in blocks of
// 512 become 313 blocks, or 160256 samples. An exact multiple stays as it is.
size_t wholeBlocks(size_t samples, int32_t blockLength) {
    const auto n = static_cast<size_t>(blockLength);
    return (samples + n - 1) / n * n;
}

}  // namespace

std::string identificationDescription(const EchoScene& scene) {
    char text[256];
    // The duration comes from the scene itself and so includes the rounding to whole blocks; the
    // other figures are the constants the scene was built from, such as 96 + 640 = 736 taps.
    std::snprintf(text, sizeof text,
                  "white noise through a room response of %zu taps (bulk delay %zu samples, "
                  "60 dB decay over %zu), noise %.0f dB below the echo, %.2f s at %d Hz",
                  kBulkDelay + kDecaySamples, kBulkDelay, kDecaySamples, kNoiseBelowEchoDb,
                  static_cast<double>(scene.mic.size()) / kDemoSampleRate, kDemoSampleRate);
    return text;
}

EchoScene identificationScene(int32_t blockLength) {
    qbhost::SeededRandom random(20261231);
    EchoScene scene;
    scene.name = "identify";
    scene.sampleRate = kDemoSampleRate;
    scene.response = qbhost::roomResponse(kRoom, random);
    const size_t samples =
        wholeBlocks(static_cast<size_t>(kIdentifySeconds * kDemoSampleRate), blockLength);
    // Quantised before the convolution, so that the echo is computed from exactly the samples
    // stored as the far end.
    scene.farEnd = qbhost::onSixteenBitGrid(qbhost::whiteNoise(random, samples, kExcitationLevel));
    const std::vector<double> echo = qbhost::convolve(scene.farEnd, scene.response);
    // The empty list takes the place of near-end talk. The double-talk range is not set here, and
    // printSceneTables relies on its end being 0 to show misalignment.
    scene.mic = qbhost::microphone(echo, {}, noiseBelowEcho(random, echo), true);
    return scene;
}

EchoScene speechScene(int32_t blockLength, const std::string& voiceFolder,
                      std::string* description) {
    qbhost::SeededRandom random(7001);
    EchoScene scene;
    scene.name = "speech";
    scene.sampleRate = kDemoSampleRate;
    scene.response = qbhost::roomResponse(kRoom, random);

    std::vector<double> farEnd;
    std::vector<double> nearEnd;
#if QUENBAR_HOST_HAS_SOUND_FILES
    const VoiceSamples voices = loadVoiceSamples(voiceFolder, kDemoSampleRate);
    for (const std::string& skipped : voices.skipped) {
        std::fprintf(stderr, "note: voice recording skipped: %s\n", skipped.c_str());
    }
    // With fewer than two recordings the far end stays empty, and the synthetic signals below
    // replace both ends, even if one voice was loaded.
    if (voices.voices.size() >= 2) {
        // The near-end talker is the first voice; the far end plays all of them in turn.
        for (const auto& voice : voices.voices)
            farEnd.insert(farEnd.end(), voice.begin(), voice.end());
        nearEnd = voices.voices.front();
        *description = "far end: " + std::to_string(voices.voices.size()) +
                       " voice recordings of " + voiceFolder +
                       " joined end to end; near end: " + voices.names.front();
    }
#endif
    if (farEnd.empty()) {
        // These draws come before the noise from the same generator, so the noise differs from
        // that of a scene made with recordings. The far end must be drawn before the near end to
        // keep the samples the same.
        farEnd = syntheticSpeech(random, kDemoSampleRate, 12.0);
        nearEnd = syntheticSpeech(random, kDemoSampleRate, 1.5);
        *description = "no voice recordings found in " + voiceFolder +
                       ": a synthetic speech-like signal stands in for the far and the near end";
    }
    // Speech at a moderate level, about 20 dB below full scale.
    const double farLevel = qbhost::rms(farEnd, 0, farEnd.size());
    // Brings the rms to 0.1: a signal with rms 0.25 is multiplied by 0.4. The padding follows
    // afterwards, so its zeros do not lower the measured level.
    for (double& x : farEnd) x *= 0.1 / farLevel;
    farEnd.resize(wholeBlocks(farEnd.size(), blockLength), 0.0);
    scene.farEnd = qbhost::onSixteenBitGrid(farEnd);
    const std::vector<double> echo = qbhost::convolve(scene.farEnd, scene.response);
    const std::vector<double> noise = noiseBelowEcho(random, echo);

    // The near-end talker speaks at the echo's level, starting at 60 % of the scene.
    scene.doubleTalkBegin = echo.size() * 6 / 10;
    // Cuts the talk at the end of the scene. A synthetic scene of 192000 samples with 24000
    // samples of near end has double talk from 115200 to 139200, that is 7.2 s to 8.7 s.
    scene.doubleTalkEnd = std::min(echo.size(), scene.doubleTalkBegin + nearEnd.size());
    const double nearLevel = qbhost::rms(nearEnd, 0, nearEnd.size());
    const double echoLevel = qbhost::rms(echo, 0, echo.size());
    std::vector<double> talk(echo.size(), 0.0);
    for (size_t i = scene.doubleTalkBegin; i < scene.doubleTalkEnd; ++i) {
        // Dividing by the near end's own rms makes its original level irrelevant, so the
        // recordings need no scaling beforehand.
        talk[i] = nearEnd[i - scene.doubleTalkBegin] * echoLevel / nearLevel;
    }
    scene.mic = qbhost::microphone(echo, talk, noise, true);
    char text[128];
    std::snprintf(text, sizeof text, "; double talk from %.2f s to %.2f s; %.1f s at %d Hz",
                  static_cast<double>(scene.doubleTalkBegin) / kDemoSampleRate,
                  static_cast<double>(scene.doubleTalkEnd) / kDemoSampleRate,
                  static_cast<double>(scene.mic.size()) / kDemoSampleRate, kDemoSampleRate);
    *description += text;
    return scene;
}
