#pragma once

#include <string>
#include <vector>

// The speech the speech scenes are made of, each at the scene's rate. Any source may come back
// empty (its package is not installed); `notes` then says so.
struct SceneVoices {
    std::vector<std::vector<double>> alsa;       // the voice recordings of /usr/share/sounds/alsa
    std::vector<std::vector<double>> prompts;    // telephone prompts (8 kHz recordings)
    std::vector<std::vector<double>> synthetic;  // espeak-ng reading sentences, one per entry
    std::vector<std::string> notes;
};

inline constexpr const char* kTelephonePromptFolder = "/usr/share/asterisk/sounds/en_US_f_Allison";

// `espeakVoice` is an espeak-ng voice name ("en-us", "en+f3", ...).
SceneVoices loadSceneVoices(int sampleRate, const std::string& espeakVoice);
