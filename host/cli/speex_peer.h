#pragma once

#include <cstdint>

#include "host/cli/echo_scene.h"

// The peer: Speex DSP's linear echo canceller alone (its frequency-domain multidelay filter, no
// preprocessor), with frames of kSpeexFrame samples at every rate and the module's filter
// length, fed the same 16-bit samples.
inline constexpr int32_t kSpeexFrame = 256;

CancellerResult runSpeexOnScene(const EchoScene& scene, int32_t filterLength);
