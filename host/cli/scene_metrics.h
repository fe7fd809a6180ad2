#pragma once

#include <cstddef>
#include <vector>

#include "host/cli/echo_scene.h"

// How well a canceller removed a speech scene's echo, measured from the scene's truth. The
// residual echo is the canceller's error minus what the microphone holds besides the echo (the
// near end, the noise and the 16-bit rounding): e - (d - echo). Echo reduction is 10 log10 of
// the echo's power over the residual echo's, over a stretch of the scene.
struct SceneFigures {
    double lastSecondsDb = 0.0;      // echo reduction over the last 5 s
    double timeTo20DbSeconds = 0.0;  // end of the first 1-s window reaching 20 dB; NaN: never
    double afterTalkDb = 0.0;        // echo reduction over the 5 s after the double talk; NaN
    double residualInTalkDb = 0.0;   // residual echo during it over the near end's power; NaN
    double misalignmentDb = 0.0;     // of the final taps against the final path; NaN: no taps
};

inline constexpr double kFigureSeconds = 5.0;
inline constexpr double kConvergedDb = 20.0;

// Echo reduction over samples [begin, end) of the scene; NaN for an empty stretch.
double echoReductionDb(const EchoScene& scene, const std::vector<double>& error, size_t begin,
                       size_t end);

// The figures of one canceller's error on the scene; `taps` may be empty.
SceneFigures sceneFigures(const EchoScene& scene, const std::vector<double>& error,
                          const std::vector<double>& taps);

// The median of the values (the mean of the middle two for an even count); NaN when empty.
double median(std::vector<double> values);
