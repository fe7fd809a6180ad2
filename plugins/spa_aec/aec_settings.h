#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/filter_config.h"
#include "engine/filter_limits.h"

// What the echo canceller runs, as `aec.args` of PipeWire's echo-cancel module sets it, and the
// limits every setting is checked against before anything runs.

struct AecSettings {
    int32_t length = 4096;    // taps of each filter, a power of two
    int32_t partition = 256;  // samples per block, the latency; a power of two <= length
    double mu = filter_limits::kDefaultStepSize;  // a fraction of a full normalised step
    StepControl control = StepControl::Robust;    // the engine's choice (filter_config.h)
};

// The limits. The shortest partition is PipeWire's smallest quantum and the longest its
// largest, so that one graph cycle can always be one block; the longest filter holds 1.4 s
// of echo at 48 kHz.
inline constexpr int32_t kMinPartition = 16;
inline constexpr int32_t kMaxPartition = 8192;
inline constexpr int32_t kMaxLength = 65536;
inline constexpr uint32_t kMinRate = 8000;
inline constexpr uint32_t kMaxRate = 768000;

// The settings one `aec.args` dictionary gives. `refusal` is empty when they can run; otherwise
// it names the first key that cannot and its range, and `settings` must not be used.
// `warnings` name the keys that are not ours (they are ignored).
struct AecArgsVerdict {
    AecSettings settings;
    std::string refusal;
    std::vector<std::string> warnings;
};

struct AecArg {
    std::string_view key;
    std::string_view value;  // as the configuration wrote it
};

AecArgsVerdict readAecArgs(const std::vector<AecArg>& args);

// Why a stream of this rate and channel count cannot run, or empty when it can.
std::string refuseStream(uint32_t rate, uint32_t channels, uint32_t maxChannels);

// "robust" or "module".
const char* controlName(StepControl control);
