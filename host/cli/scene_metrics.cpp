/*
 * Computes a canceller's figures from a scene whose echo is known separately. Each echo figure
 * sums squares of residualEcho over a stretch of samples and turns the ratio of two sums into
 * decibels. A figure that cannot be measured is NaN.
 */
#include "host/cli/scene_metrics.h"

#include <algorithm>
#include <cmath>

#include "host/lib/echo_scene_builder.h"

namespace {

// Example: mic 0.5 and echo 0.3 leave 0.2 that should remain; an error of 0.25 therefore holds
// 0.05 of residual echo.
double residualEcho(const EchoScene& scene, const std::vector<double>& error, size_t i) {
    return error[i] - (scene.mic[i] - scene.echo[i]);
}

// Takes powers, not amplitudes: 100 over 1 gives 20 dB.
double ratioDb(double numerator, double denominator) {
    return 10.0 * std::log10(numerator / denominator);
}

}  // namespace

double echoReductionDb(const EchoScene& scene, const std::vector<double>& error, size_t begin,
                       size_t end) {
    // Clamping lets callers pass an end beyond the signal.
    end = std::min({end, error.size(), scene.echo.size()});
    if (begin >= end) return NAN;
    double echo = 0.0, residual = 0.0;
    for (size_t i = begin; i < end; ++i) {
        const double r = residualEcho(scene, error, i);
        echo += scene.echo[i] * scene.echo[i];
        residual += r * r;
    }
    return ratioDb(echo, residual);
}

SceneFigures sceneFigures(const EchoScene& scene, const std::vector<double>& error,
                          const std::vector<double>& taps) {
    SceneFigures figures;
    const size_t total = std::min(error.size(), scene.echo.size());
    const auto rate = static_cast<size_t>(scene.sampleRate);
    const auto span = static_cast<size_t>(kFigureSeconds * static_cast<double>(rate));
    figures.lastSecondsDb = echoReductionDb(scene, error, total > span ? total - span : 0, total);

    figures.timeTo20DbSeconds = NAN;
    const size_t hop = rate / 10;
    // Starting at one full second keeps end - rate from going below zero. At 8000 Hz the windows
    // end at 8000, 8800 and so on, so success in the second one reports 1.1 s.
    for (size_t end = rate; end <= total; end += hop) {
        if (echoReductionDb(scene, error, end - rate, end) >= kConvergedDb) {
            figures.timeTo20DbSeconds = static_cast<double>(end) / static_cast<double>(rate);
            break;
        }
    }

    figures.afterTalkDb = NAN;
    figures.residualInTalkDb = NAN;
    if (scene.doubleTalkEnd > scene.doubleTalkBegin) {
        figures.afterTalkDb =
            echoReductionDb(scene, error, scene.doubleTalkEnd, scene.doubleTalkEnd + span);
        double residual = 0.0, nearEnd = 0.0;
        for (size_t i = scene.doubleTalkBegin; i < std::min(scene.doubleTalkEnd, total); ++i) {
            const double r = residualEcho(scene, error, i);
            residual += r * r;
            nearEnd += scene.nearEnd[i] * scene.nearEnd[i];
        }
        figures.residualInTalkDb = ratioDb(residual, nearEnd);
    }
    figures.misalignmentDb =
        taps.empty() ? double{NAN} : qbhost::misalignmentDb(taps, scene.finalResponse());
    return figures;
}

// Taken by value, so sorting leaves the caller's order alone.
double median(std::vector<double> values) {
    if (values.empty()) return NAN;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    if (values.size() % 2 == 1) return values[middle];
    return 0.5 * (values[middle - 1] + values[middle]);
}
