#include "host/cli/demo_scenes.h"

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

void addNoiseBelowEcho(qbhost::SeededRandom& random, const std::vector<double>& echo,
                       std::vector<double>& mic) {
    const double level = rms(echo, 0, echo.size()) * std::pow(10.0, -kNoiseBelowEchoDb / 20.0);
    for (double& x : mic) x += level * random.gaussian();
}

size_t wholeBlocks(size_t samples, int32_t blockLength) {
    const auto n = static_cast<size_t>(blockLength);
    return (samples + n - 1) / n * n;
}

}  // namespace

std::string identificationDescription(const EchoScene& scene) {
    char text[256];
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
    scene.response = roomImpulseResponse(random, kBulkDelay, kDecaySamples, kEchoGain);
    const size_t samples =
        wholeBlocks(static_cast<size_t>(kIdentifySeconds * kDemoSampleRate), blockLength);
    scene.farEnd = onSixteenBitGrid(whiteNoise(random, samples, kExcitationLevel));
    const std::vector<double> echo = convolve(scene.farEnd, scene.response);
    scene.mic = echo;
    addNoiseBelowEcho(random, echo, scene.mic);
    scene.mic = onSixteenBitGrid(scene.mic);
    return scene;
}

EchoScene speechScene(int32_t blockLength, const std::string& voiceFolder,
                      std::string* description) {
    qbhost::SeededRandom random(7001);
    EchoScene scene;
    scene.name = "speech";
    scene.sampleRate = kDemoSampleRate;
    scene.response = roomImpulseResponse(random, kBulkDelay, kDecaySamples, kEchoGain);

    std::vector<double> farEnd;
    std::vector<double> nearEnd;
#if QUENBAR_HOST_HAS_SOUND_FILES
    const VoiceSamples voices = loadVoiceSamples(voiceFolder, kDemoSampleRate);
    for (const std::string& skipped : voices.skipped) {
        std::fprintf(stderr, "note: voice recording skipped: %s\n", skipped.c_str());
    }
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
        farEnd = syntheticSpeech(random, kDemoSampleRate, 12.0);
        nearEnd = syntheticSpeech(random, kDemoSampleRate, 1.5);
        *description = "no voice recordings found in " + voiceFolder +
                       ": a synthetic speech-like signal stands in for the far and the near end";
    }
    // Speech at a moderate level, about 20 dB below full scale.
    const double farLevel = rms(farEnd, 0, farEnd.size());
    for (double& x : farEnd) x *= 0.1 / farLevel;
    farEnd.resize(wholeBlocks(farEnd.size(), blockLength), 0.0);
    scene.farEnd = onSixteenBitGrid(farEnd);
    const std::vector<double> echo = convolve(scene.farEnd, scene.response);
    scene.mic = echo;
    addNoiseBelowEcho(random, echo, scene.mic);

    // The near-end talker speaks at the echo's level, starting at 60 % of the scene.
    scene.doubleTalkBegin = scene.mic.size() * 6 / 10;
    scene.doubleTalkEnd = std::min(scene.mic.size(), scene.doubleTalkBegin + nearEnd.size());
    const double nearLevel = rms(nearEnd, 0, nearEnd.size());
    const double echoLevel = rms(echo, 0, echo.size());
    for (size_t i = scene.doubleTalkBegin; i < scene.doubleTalkEnd; ++i) {
        scene.mic[i] += nearEnd[i - scene.doubleTalkBegin] * echoLevel / nearLevel;
    }
    scene.mic = onSixteenBitGrid(scene.mic);
    char text[128];
    std::snprintf(text, sizeof text, "; double talk from %.2f s to %.2f s; %.1f s at %d Hz",
                  static_cast<double>(scene.doubleTalkBegin) / kDemoSampleRate,
                  static_cast<double>(scene.doubleTalkEnd) / kDemoSampleRate,
                  static_cast<double>(scene.mic.size()) / kDemoSampleRate, kDemoSampleRate);
    *description += text;
    return scene;
}
