#pragma once

#include <cstdint>

// The ranges and defaults of the filter's settings, each declared here once: the module reads
// them for what it registers and how it bounds a value, the plugins, the Python module and
// quenbar-host for what they offer and start with. The LV2 descriptions take their numbers from
// this file as it is written (plugins/lv2/CMakeLists.txt reads each `= value;`), so every value
// stays a plain literal.
namespace filter_limits {

// The module ("MU Value", "Delay Adapt.", the stream's block length), as a host sees it.

// The step-size range the module registers: ten nines, so a host's slider never reaches 1.
inline constexpr double kModuleStepMinimum = 0.0;
inline constexpr double kModuleStepMaximum = 0.9999999999;
// What the module's step-size setter takes as it stands (0 and 1 themselves pass).
inline constexpr double kModuleStepAcceptedMinimum = 0.0;
inline constexpr double kModuleStepAcceptedMaximum = 1.0;
// What a value above 1 becomes: nine nines, the bound the host's own settings keep.
inline constexpr double kModuleStepAboveRange = 0.999999999;
// What a negative value becomes: a step small enough to leave the filter almost still.
inline constexpr double kModuleStepBelowRange = 1e-10;
// The step size of a new effect, before a host or the panel sets one (the panel's first text).
inline constexpr double kModuleInitialStepSize = 1e-9;

// Blocks that filter before the first adaptation: the range the module registers, and the one
// the plugins and the Python module offer.
inline constexpr int32_t kDelayMinimum = 0;
inline constexpr int32_t kDelayMaximum = 10;
// The delay the front ends start with: the filter adapts from the first block.
inline constexpr int32_t kDefaultDelay = 0;

// Block lengths N the filter runs: powers of two whose transform of 2N points has an order the
// FFT supports (26 at most).
inline constexpr int32_t kMinBlockLength = 1;
inline constexpr int32_t kMaxBlockLength = 33554432;

// The engine, as the plugins, the Python module and quenbar-host's engine runs set it.

// A step of 0 freezes the filter and 1 is a full normalised step; the engine takes both.
inline constexpr double kEngineStepMinimum = 0.0;
inline constexpr double kEngineStepMaximum = 1.0;

// The step size every front end starts with: on the demo's noise it reaches the noise floor
// within three seconds and keeps the misalignment below -45 dB.
inline constexpr double kDefaultStepSize = 0.3;
// LADSPA names a default only by position in the range: its "low" default, a quarter of the way
// up 0 ... 1, is the nearest to kDefaultStepSize.
inline constexpr double kLadspaDefaultStepSize = 0.25;

// The step controls by name (filter_config.h), as Python's control= and quenbar-host take them.
// Echo cancellers (Python, quenbar-host cancel) default to the robust one; the effect module
// always runs the module control.
inline constexpr const char* kStepControlModule = "module";
inline constexpr const char* kStepControlRobust = "robust";
// The sample rate the robust control assumes where none is given: wideband speech.
inline constexpr double kDefaultSampleRate = 16000.0;

// The echo-canceller plugins' block: their latency (5.3 ms at 48 kHz, 16 ms at 16 kHz) whatever
// their length.
inline constexpr int32_t kEchoCancellerPartition = 256;

// Whether n is a whole power of two (1, 2, 4, ...).
constexpr bool isPowerOfTwo(int64_t n) {
    return n >= 1 && (n & (n - 1)) == 0;
}

// Whether the filter runs blocks of n samples.
constexpr bool isFilterBlockLength(int64_t n) {
    return isPowerOfTwo(n) && n >= kMinBlockLength && n <= kMaxBlockLength;
}

// Whether the filter of `length` taps runs blocks (partitions) of `partition` samples: a power of
// two up to the length. One partition (partition = length) is the effect module's filter; fewer
// samples a block give a latency of one block whatever the length.
constexpr bool isFilterPartition(int64_t length, int64_t partition) {
    return isFilterBlockLength(length) && isPowerOfTwo(partition) && partition <= length;
}

static_assert(kMaxBlockLength == int32_t{1} << 25);

}  // namespace filter_limits
