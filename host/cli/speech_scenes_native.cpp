/*
 * Builds echo test scenes from a table of recipes: a far-end signal is made and levelled,
 * convolved with a generated echo path, and mixed with an optional near-end talker and noise into
 * a microphone signal. The recipe's seed starts one random generator that all steps of a scene
 * share, so the order in which they draw from it is part of the result. Voices are loaded per
 * sample rate and handed to the builder, which puts a synthetic signal in place of a source that
 * has none. The parts of the mix are kept in the scene beside the microphone signal, and a
 * description is written from the finished scene.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "host/cli/demo_signals.h"
#include "host/cli/echo_paths.h"
#include "host/cli/scene_voices.h"
#include "host/cli/speech_scenes.h"

namespace {

constexpr double kSceneSeconds = 30.0;
constexpr double kFarEndLevel = 0.1;  // speech about 20 dB below full scale
constexpr double kEchoGain = 0.5;     // the echo about 6 dB below the far end

enum class Source { Prompts, Alsa, Synthetic, WhiteNoise };
enum class Path { Hybrid, Room };

struct SceneRecipe {
    const char* name;
    int sampleRate;
    // Besides the filter length, this is the block length to which the scene's duration is rounded
    // up.
    int32_t taps;
    Source farEnd;
    Path path;
    // Counted down from the echo's active level, so a larger number means quieter noise.
    double noiseBelowEchoDb;
    uint64_t seed;
    double pathChangeSeconds = 0.0;  // 0: none
    double doubleTalkSeconds = 0.0;  // 0: none; else where the near-end talker starts
    Source nearEnd = Source::Synthetic;
};

// Fields left out at the end of an entry take their defaults: no path change and no double talk.
// Scenes are built and named in this order.
const SceneRecipe kRecipes[] = {
    {"phone-8k", 8000, 512, Source::Prompts, Path::Hybrid, 45.0, 801},
    {"phone-8k-talk", 8000, 512, Source::Prompts, Path::Hybrid, 45.0, 802, 0.0, 14.0,
     Source::Synthetic},
    {"wide-16k", 16000, 1024, Source::Synthetic, Path::Room, 40.0, 1601},
    {"wide-16k-change", 16000, 1024, Source::Alsa, Path::Room, 45.0, 1602, 15.0},
    {"room-48k", 48000, 4096, Source::Alsa, Path::Room, 50.0, 4801},
    {"room-48k-talk", 48000, 4096, Source::Synthetic, Path::Room, 45.0, 4802, 0.0, 14.0,
     Source::Alsa},
    // Identification: white noise through the same kinds of path.
    {"noise-8k", 8000, 512, Source::WhiteNoise, Path::Hybrid, 45.0, 811},
    {"noise-16k", 16000, 1024, Source::WhiteNoise, Path::Room, 40.0, 1611},
    {"noise-48k", 48000, 4096, Source::WhiteNoise, Path::Room, 50.0, 4811},
};

const char* sourceName(Source source) {
    switch (source) {
        case Source::Prompts:
            return "telephone prompts";
        case Source::Alsa:
            return "the ALSA voice recordings";
        case Source::Synthetic:
            return "espeak-ng sentences";
        case Source::WhiteNoise:
            return "white noise";
    }
    return "";
}

size_t wholeBlocks(size_t samples, int32_t blockLength) {
    const auto n = static_cast<size_t>(blockLength);
    // Rounds up to a multiple of the block: 30 s at 8 kHz is 240000 samples, or 468.75 blocks of
    // 512, which becomes 469 blocks and 240128 samples.
    return (samples + n - 1) / n * n;
}

// The rms over the 10-ms frames that carry signal (power above a thousandth of the mean), so
// that pauses do not lower a talker's level.
double activeLevel(const std::vector<double>& signal, int sampleRate) {
    const auto frame = static_cast<size_t>(sampleRate / 100);
    const double mean = qbhost::rms(signal, 0, signal.size());
    double energy = 0.0;
    size_t count = 0;
    // Only whole frames are counted; a shorter remainder at the end enters the mean above but not
    // the result.
    for (size_t begin = 0; begin + frame <= signal.size(); begin += frame) {
        const double level = qbhost::rms(signal, begin, begin + frame);
        // Compares powers, so the threshold lies 30 dB below the mean power. In a silent signal no
        // frame passes the strict comparison, and the result is 0.
        if (level * level > 1e-3 * mean * mean) {
            energy += level * level * static_cast<double>(frame);
            count += frame;
        }
    }
    return count == 0 ? 0.0 : std::sqrt(energy / static_cast<double>(count));
}

const std::vector<std::vector<double>>& voicesOf(const SceneVoices& voices, Source source) {
    switch (source) {
        case Source::Prompts:
            return voices.prompts;
        case Source::Alsa:
            return voices.alsa;
        case Source::Synthetic:
            return voices.synthetic;
        case Source::WhiteNoise:
            // White noise has no recordings; the builder generates it before it would look for a
            // list here.
            break;
    }
    return voices.alsa;
}

// The voices in turn, from `first` on, with pauses of 0.2 s to 2 s between them, until the
// signal is `samples` long (the last voice cut there).
std::vector<double> talk(qbhost::SeededRandom& random,
                         const std::vector<std::vector<double>>& voices, size_t first,
                         size_t samples, int sampleRate, bool pauses) {
    std::vector<double> signal;
    for (size_t i = first; signal.size() < samples; ++i) {
        // The index wraps around, so a short list repeats. The list must not be empty, which the
        // caller checks before it calls.
        const auto& voice = voices[i % voices.size()];
        signal.insert(signal.end(), voice.begin(), voice.end());
        if (pauses) {
            // A draw of 0.5 gives 1.1 s, about 8800 zeros at 8 kHz. Without pauses nothing is
            // drawn, so the flag also changes what later steps get from the generator.
            const double pause = 0.2 + 1.8 * random.openUnit();
            signal.resize(signal.size() + static_cast<size_t>(pause * sampleRate), 0.0);
        }
    }
    signal.resize(samples);
    return signal;
}

// What the scene says of itself in the tables.
std::string describe(const SceneRecipe& recipe, const EchoScene& scene,
                     const std::vector<std::string>& standIns) {
    // One buffer serves each piece of the text in turn, so a piece is copied into the string
    // before the next is formatted.
    char text[512];
    const double rate = recipe.sampleRate;
    std::snprintf(text, sizeof text, "%d Hz, %d taps, %.1f s; far end: %s%s; %s path (%zu taps)",
                  recipe.sampleRate, recipe.taps, static_cast<double>(scene.mic.size()) / rate,
                  sourceName(recipe.farEnd),
                  recipe.path == Path::Hybrid && recipe.farEnd != Source::WhiteNoise
                      ? " on a telephone line"
                      : "",
                  recipe.path == Path::Hybrid ? "hybrid" : "room", scene.response.size());
    std::string description = text;
    if (scene.pathChange != 0) {
        std::snprintf(text, sizeof text, "; the path changes at %.1f s",
                      static_cast<double>(scene.pathChange) / rate);
        description += text;
    }
    // The two positions are equal when the scene has no near-end talker.
    if (scene.doubleTalkEnd > scene.doubleTalkBegin) {
        std::snprintf(text, sizeof text, "; double talk (%s) from %.1f s to %.1f s",
                      sourceName(recipe.nearEnd), static_cast<double>(scene.doubleTalkBegin) / rate,
                      static_cast<double>(scene.doubleTalkEnd) / rate);
        description += text;
    }
    std::snprintf(text, sizeof text, "; noise %.0f dB below the echo", recipe.noiseBelowEchoDb);
    description += text;
    for (const std::string& standIn : standIns) description += "; " + standIn;
    return description;
}

std::vector<double> echoPath(qbhost::SeededRandom& random, const SceneRecipe& recipe,
                             size_t bulkDelay) {
    const double rate = recipe.sampleRate;
    if (recipe.path == Path::Hybrid) return hybridEchoPath(random, bulkDelay, rate, kEchoGain);
    // A room whose response fits in 90 % of the filter: 60 dB of decay over most of it.
    const auto fit = static_cast<size_t>(0.9 * recipe.taps);
    // The delay is taken out of the length so that both together stay within the limit: for 4096
    // taps the limit is 3686, and a delay of 300 leaves 3386. The longer delay after a path change
    // is covered in the same way.
    return roomEchoPath(random, bulkDelay, fit - bulkDelay,
                        recipe.sampleRate >= 48000 ? 8000.0 : 5000.0, rate, fit, kEchoGain);
}

// The draws run in a fixed order: far end, delay, path, path after the change, near end, noise. An
// extra draw, or two steps swapped, alters everything after that point for the same seed.
EchoScene buildScene(const SceneRecipe& recipe, const SceneVoices& voices,
                     std::string* description) {
    qbhost::SeededRandom random(recipe.seed);
    EchoScene scene;
    scene.name = recipe.name;
    scene.sampleRate = recipe.sampleRate;
    scene.taps = recipe.taps;
    scene.identification = recipe.farEnd == Source::WhiteNoise;
    const double rate = recipe.sampleRate;
    // The rounded length holds for the far end, the near end and the noise alike, so that they
    // line up sample by sample.
    const size_t samples = wholeBlocks(static_cast<size_t>(kSceneSeconds * rate), recipe.taps);
    std::vector<std::string> standIns;

    auto speech = [&](Source source, size_t length, size_t first, bool pauses) {
        if (source == Source::WhiteNoise) return qbhost::whiteNoise(random, length, kFarEndLevel);
        const auto& list = voicesOf(voices, source);
        if (list.empty()) {
            standIns.push_back(std::string("a synthetic speech-like signal stands in for ") +
                               sourceName(source));
            // Asks for a second more than needed, then cuts to the exact length.
            std::vector<double> standIn =
                syntheticSpeech(random, rate, static_cast<double>(length) / rate + 1.0);
            standIn.resize(length, 0.0);
            return standIn;
        }
        return talk(random, list, first, length, recipe.sampleRate, pauses);
    };

    std::vector<double> farEnd = speech(recipe.farEnd, samples, 0, true);
    // A telephone line carries its band only, but the white noise of an identification is
    // played into the path as it is.
    if (recipe.path == Path::Hybrid && recipe.farEnd != Source::WhiteNoise) {
        telephoneBand(farEnd, rate);
    }
    // Measured after the band limiting, which takes energy away, so that the filtered signal is
    // what ends up at the chosen level.
    const double farLevel = activeLevel(farEnd, recipe.sampleRate);
    for (double& x : farEnd) x *= kFarEndLevel / farLevel;
    scene.farEnd = qbhost::onSixteenBitGrid(farEnd);

    // 6 ms for a hybrid, or 48 samples at 8 kHz; for a room 4 to 8 ms, or 192 to 384 samples at 48
    // kHz. The random draw takes place for rooms only.
    const auto bulkDelay = static_cast<size_t>(
        (recipe.path == Path::Hybrid ? 0.006 : 0.004 + 0.004 * random.openUnit()) * rate);
    scene.response = echoPath(random, recipe, bulkDelay);
    // Convolves the far end as stored, after the 16-bit step, so that the echo belongs to the
    // signal the scene hands out.
    scene.echo = fastConvolve(scene.farEnd, scene.response);
    if (recipe.pathChangeSeconds > 0.0) {
        scene.pathChange = static_cast<size_t>(recipe.pathChangeSeconds * rate);
        // Half as much delay again, so the new path differs in its delay as well as its shape: 192
        // samples become 288.
        scene.responseAfterChange = echoPath(random, recipe, bulkDelay + bulkDelay / 2);
        const std::vector<double> changed = fastConvolve(scene.farEnd, scene.responseAfterChange);
        // The new echo was computed from the start of the far end, so at the switch it already
        // carries the tail of earlier samples instead of building up from silence.
        std::copy(changed.begin() + static_cast<std::ptrdiff_t>(scene.pathChange), changed.end(),
                  scene.echo.begin() + static_cast<std::ptrdiff_t>(scene.pathChange));
    }
    // Taken once the path change is in place, so it covers both paths; the talker and the noise
    // are both set against it.
    const double echoLevel = activeLevel(scene.echo, recipe.sampleRate);

    scene.nearEnd.assign(samples, 0.0);
    if (recipe.doubleTalkSeconds > 0.0) {
        // The near-end talker, at the echo's level, for three to four seconds of speech.
        std::vector<double> talker =
            speech(recipe.nearEnd, static_cast<size_t>(3.5 * rate), 1, false);
        if (recipe.path == Path::Hybrid) telephoneBand(talker, rate);
        const double talkerLevel = activeLevel(talker, recipe.sampleRate);
        scene.doubleTalkBegin = static_cast<size_t>(recipe.doubleTalkSeconds * rate);
        // A start at 14 s gives an end at 17.5 s. The stretch must lie inside the scene, since the
        // loop below writes into the near end by index without checking.
        scene.doubleTalkEnd = scene.doubleTalkBegin + talker.size();
        for (size_t i = 0; i < talker.size(); ++i) {
            scene.nearEnd[scene.doubleTalkBegin + i] = talker[i] * echoLevel / talkerLevel;
        }
    }
    scene.noise =
        qbhost::whiteNoise(random, samples, qbhost::levelBelow(echoLevel, recipe.noiseBelowEchoDb));
    scene.mic = qbhost::microphone(scene.echo, scene.nearEnd, scene.noise, true);
    *description = describe(recipe, scene, standIns);
    return scene;
}

// The scene of the PipeWire daemon test: the 48 kHz room with a change of the path halfway.
const SceneRecipe kDaemonRecipe = {"room-48k-change", 48000, 4096, Source::Alsa,
                                   Path::Room,        45.0,  4803, 15.0};

}  // namespace

// Replaces what the caller had in the notes rather than adding to it; both pointers must be valid.
EchoScene daemonSpeechScene(std::string* description, std::vector<std::string>* notes) {
    const SceneVoices voices = loadSceneVoices(kDaemonRecipe.sampleRate, "en-us");
    *notes = voices.notes;
    return buildScene(kDaemonRecipe, voices, description);
}

std::vector<std::string> speechSceneNames() {
    std::vector<std::string> names;
    for (const SceneRecipe& recipe : kRecipes) names.emplace_back(recipe.name);
    return names;
}

SpeechSceneSet speechScenes() {
    SpeechSceneSet set;
    std::map<int, SceneVoices> voicesAtRate;
    for (const SceneRecipe& recipe : kRecipes) {
        // Recipes of the same rate share one set of voices, so the nine scenes need three loads.
        auto found = voicesAtRate.find(recipe.sampleRate);
        if (found == voicesAtRate.end()) {
            found =
                voicesAtRate.emplace(recipe.sampleRate, loadSceneVoices(recipe.sampleRate, "en-us"))
                    .first;
            for (const std::string& note : found->second.notes) {
                // Loads at different rates can report the same note, which is kept once, in order
                // of first appearance.
                if (std::find(set.notes.begin(), set.notes.end(), note) == set.notes.end()) {
                    set.notes.push_back(note);
                }
            }
        }
        std::string description;
        set.scenes.push_back(buildScene(recipe, found->second, &description));
        // Added together with the scene, so that both lists keep the same index.
        set.descriptions.push_back(description);
    }
    return set;
}
