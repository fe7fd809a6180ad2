/*
 * Runs the engine's adaptive filter directly on a scene and measures it the way the module run is
 * measured: error signal, taps and time per sample, with the misalignment on request. One filter
 * object is configured, started and fed the scene in order, so its state carries over from block
 * to block. The taps and reset counts are read once the last block is through.
 */
#include "host/cli/engine_scene.h"

#include <algorithm>
#include <chrono>

#include "engine/adaptive_filter.h"
#include "host/cli/progress_meter.h"
#include "host/lib/echo_scene_builder.h"

EngineResult runEngineOnScene(const EchoScene& scene, int32_t taps, int32_t block, double mu,
                              StepControl control, bool misalignment) {
    EngineResult result;
    AdaptiveFilter filter;
    FilterConfig config;
    config.length = taps;
    config.partition = block;
    config.stepSize = mu;
    config.control = control;
    config.sampleRate = scene.sampleRate;
    // A configuration the filter refuses gives the result as constructed: an empty error signal
    // and zero counts.
    if (!filter.start(config)) return result;
    // The length is asked of the filter, since `block` may be 0 for one block of all the taps.
    const auto n = static_cast<size_t>(filter.blockLength());
    const size_t total = scene.mic.size();
    std::vector<double> farEnd(n), mic(n), out(n);
    std::vector<double> blockTaps(misalignment ? static_cast<size_t>(taps) : 0);
    // The extra one covers a partial last block: 1000 / 256 + 1 = 4.
    if (misalignment) result.misalignmentDb.reserve(total / n + 1);
    result.error.assign(total, 0.0);
    std::chrono::steady_clock::duration processing{};
    ProgressMeter progress(scene.name + ": engine", static_cast<double>(total));
    for (size_t begin = 0; begin < total; begin += n) {
        const size_t count = std::min(n, total - begin);
        std::fill(farEnd.begin(), farEnd.end(), 0.0);
        std::fill(mic.begin(), mic.end(), 0.0);
        std::copy_n(scene.farEnd.begin() + static_cast<std::ptrdiff_t>(begin), count,
                    farEnd.begin());
        std::copy_n(scene.mic.begin() + static_cast<std::ptrdiff_t>(begin), count, mic.begin());
        // The clock runs around process alone, so the copies and the misalignment measurement do
        // not count as filter time.
        const auto start = std::chrono::steady_clock::now();
        filter.process(farEnd.data(), mic.data(), out.data(), nullptr);
        processing += std::chrono::steady_clock::now() - start;
        if (misalignment) {
            std::copy_n(filter.taps(), blockTaps.size(), blockTaps.begin());
            result.misalignmentDb.push_back(qbhost::misalignmentDb(blockTaps, scene.response));
        }
        std::copy_n(out.begin(), count, result.error.begin() + static_cast<std::ptrdiff_t>(begin));
        progress.update(static_cast<double>(begin + count));
    }
    // copyTaps writes through a bare pointer, so the room must be there first.
    result.taps.resize(static_cast<size_t>(taps));
    filter.copyTaps(result.taps.data());
    result.selfResets = filter.selfResets();
    result.backgroundResets = filter.backgroundResets();
    result.nanosecondsPerSample =
        std::chrono::duration<double, std::nano>(processing).count() / static_cast<double>(total);
    return result;
}
