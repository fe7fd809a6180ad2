#pragma once

#include <string>
#include <vector>

#include "host/cli/echo_scene.h"

// The speech scenes the two step controls and the peer are compared on: 30 s each, generated
// from fixed seeds out of the recordings Debian ships and espeak-ng's speech, at the three usual
// rates and filter lengths (8 kHz and 512 taps, 16 kHz and 1024, 48 kHz and 4096), with pauses,
// a path change and double talk, and three identifications (white noise through the same kinds
// of path). Each keeps its truth (echo, near end, noise, responses).
struct SpeechSceneSet {
    std::vector<EchoScene> scenes;
    std::vector<std::string> descriptions;  // one per scene
    std::vector<std::string> notes;         // sources that were missing and what stood in
};

SpeechSceneSet speechScenes();

// The scenes' names, in order, without building them.
std::vector<std::string> speechSceneNames();

// The scene PipeWire's daemon test plays in real time, made as the others: 30 s of 48 kHz speech
// (the ALSA recordings) through a 4096-tap room, noise 45 dB below the echo, the path changing
// at 15 s. `notes` as in SpeechSceneSet.
EchoScene daemonSpeechScene(std::string* description, std::vector<std::string>* notes);
