/*
 * Gathers speech from three sources: installed voice recordings, a spread of telephone prompts,
 * and sentences spoken by espeak-ng. Each source is loaded independently, and one that yields
 * nothing adds a note instead of stopping the others. Synthesis runs one child process per
 * sentence, writing into a temporary folder that is loaded and then removed.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "host/cli/demo_scenes.h"
#include "host/cli/scene_voices.h"
#include "host/cli/voice_samples.h"

extern char** environ;

namespace {

// Every 20th prompt of the folder in name order: a fixed choice of about 30 that does not
// depend on which ones a package version adds at the end.
constexpr size_t kPromptStride = 20;

// Sentences for espeak-ng, a few seconds each.
const char* const kSentences[] = {
    "The quick brown fox jumps over the lazy dog, and then it runs away.",
    "Please leave your message after the tone, and we will call you back.",
    "Seven hundred and twenty one people came to the meeting on Thursday.",
    "It is a bright cold day in April, and the clocks are striking thirteen.",
    "Turn left at the second corner, and the station is right in front of you.",
    "We have been waiting for the train for almost half an hour now.",
    "Could you send me the figures before the end of the week, please?",
    "The weather will be cloudy in the morning, with some rain later on.",
    "Nine, eight, seven, six, five, four, three, two, one, zero.",
    "She sells sea shells on the sea shore, and the shells are surely hers.",
};

// espeak-ng writes the sentence into a temporary WAV file; false when it cannot be run.
bool speak(const std::string& voice, const char* sentence, const std::string& path) {
    // The argument array wants pointers to non-const char, hence the casts; these strings must
    // live until the spawn call has returned.
    const std::string voiceArgument = voice;
    const std::string pathArgument = path;
    char* const argv[] = {const_cast<char*>("espeak-ng"),
                          const_cast<char*>("-v"),
                          const_cast<char*>(voiceArgument.c_str()),
                          const_cast<char*>("-s"),
                          const_cast<char*>("165"),
                          const_cast<char*>("-w"),
                          const_cast<char*>(pathArgument.c_str()),
                          const_cast<char*>(sentence),
                          nullptr};
    // Sends the child's output to /dev/null so that its messages do not mix with the host's own
    // report.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // Searches PATH for the program, and reports failure through its return value rather than
    // errno.
    const int spawned = posix_spawnp(&child, "espeak-ng", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    // A signal can interrupt the wait; retrying then collects the child instead of leaving it
    // behind as a zombie.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    // Death by a signal counts as failure, as does a non-zero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::vector<double>> synthesise(int sampleRate, const std::string& voice,
                                            std::vector<std::string>* notes) {
    // Must be a writable array, because mkdtemp replaces the six X characters in place.
    char folder[] = "/tmp/quenbar-scenes-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        notes->push_back("no temporary folder for espeak-ng's speech");
        return {};
    }
    std::vector<std::filesystem::path> paths;
    for (size_t i = 0; i < std::size(kSentences); ++i) {
        const std::string path = std::string(folder) + "/" + std::to_string(i) + ".wav";
        // The first failure ends the loop with a single note; sentences already spoken are kept
        // and still loaded below.
        if (!speak(voice, kSentences[i], path)) {
            notes->push_back("espeak-ng could not be run: its sentences are missing");
            break;
        }
        paths.emplace_back(path);
    }
    // The files have to be read before the folder is removed.
    VoiceSamples samples = loadVoiceFiles(paths, sampleRate);
    // With an error code the removal does not throw on a file system error; a leftover folder is
    // ignored.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return std::move(samples.voices);
}

}  // namespace

SceneVoices loadSceneVoices(int sampleRate, const std::string& espeakVoice) {
    SceneVoices voices;
    voices.alsa = loadVoiceSamples(kDefaultVoiceFolder, sampleRate).voices;
    if (voices.alsa.empty()) {
        voices.notes.push_back(std::string("no voice recordings in ") + kDefaultVoiceFolder);
    }
    std::vector<std::filesystem::path> prompts;
    const std::vector<std::filesystem::path> all = soundFilesIn(kTelephonePromptFolder);
    // With 600 files this takes indices 0, 20, ... 580, which makes 30 prompts.
    for (size_t i = 0; i < all.size(); i += kPromptStride) prompts.push_back(all[i]);
    voices.prompts = loadVoiceFiles(prompts, sampleRate).voices;
    if (voices.prompts.empty()) {
        voices.notes.push_back(std::string("no telephone prompts in ") + kTelephonePromptFolder +
                               " (package asterisk-core-sounds-en-wav)");
    }
    voices.synthetic = synthesise(sampleRate, espeakVoice, &voices.notes);
    return voices;
}
