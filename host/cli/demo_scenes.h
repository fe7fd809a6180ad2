#pragma once

#include <cstdint>
#include <string>

#include "host/cli/echo_scene.h"

// The two scenes of the built-in demo, at 16 kHz. Each lasts a whole number of blocks, so that
// no block is padded beyond what the scene holds.
inline constexpr int kDemoSampleRate = 16000;

// White noise through a decaying room response with a bulk delay, plus a little noise.
EchoScene identificationScene(int32_t blockLength);

// The voice recordings of `voiceFolder` joined end to end at the far end, through the same kind
// of echo path, with one stretch of double talk. `description` says which voices were used, or
// that a synthetic stand-in replaced them.
EchoScene speechScene(int32_t blockLength, const std::string& voiceFolder,
                      std::string* description);

inline constexpr const char* kDefaultVoiceFolder = "/usr/share/sounds/alsa";

// What the identification scene is made of, for the tables.
std::string identificationDescription(const EchoScene& scene);
