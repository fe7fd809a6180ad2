#pragma once

#include <cstdint>

#include "echo_scene.h"

// The peer: Speex DSP's echo canceller (its frequency-domain multidelay filter) with the same
// frame size and filter length as the module, fed the same 16-bit samples.
CancellerResult runSpeexOnScene(const EchoScene& scene, int32_t blockLength);
