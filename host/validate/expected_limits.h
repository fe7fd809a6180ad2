#pragma once

#include <cstdint>

// What a module must declare for its settings and how it must bound a step size, as this
// validator expects them. Kept apart from the module's own declaration on purpose: the
// validator holds a module to these values, whatever the module's sources say.
namespace qbvalidate {

// The range "MU Value" registers: 0 .. ten nines.
inline constexpr double kExpectedStepMaximum = 0.9999999999;
// What a step size above 1 becomes (nine nines), and a negative one.
inline constexpr double kExpectedStepAboveRange = 0.999999999;
inline constexpr double kExpectedStepBelowRange = 1e-10;
// The range "Delay Adapt." registers: 0 .. 10 blocks.
inline constexpr int32_t kExpectedDelayMaximum = 10;

}  // namespace qbvalidate
