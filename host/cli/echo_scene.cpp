/*
 * Streams a scene's far end and microphone through a loaded module, one block at a time, and
 * gathers what comes out. The driver is created for the wanted block length and started, then
 * takes the blocks in order. After each one its taps are compared with the scene's response. It is
 * stopped before the final taps and the processing time are read.
 */
#include "host/cli/echo_scene.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "host/cli/progress_meter.h"
#include "host/lib/echo_scene_builder.h"
#include "host/lib/stream_driver.h"

std::string unprocessedBlockMessage(size_t block, int32_t blockLength) {
    return "the module did not process block " + std::to_string(block) +
           "; it may not have had memory for " + std::to_string(blockLength) + " taps";
}

bool runModuleOnScene(const qbhost::Module& module, const EchoScene& scene, int32_t blockLength,
                      double mu, ModuleResult* result, std::string* error) {
    qbhost::StreamSettings settings;
    settings.flags = FMT_PLAY_BUFFER;
    settings.blockLength = blockLength;
    settings.mu = mu;
    settings.delay = 0;
    settings.tapsOutput = true;
    auto driver = qbhost::StreamDriver::create(module, settings, error);
    if (!driver) return false;
    result->mu = driver->effect().getMu();

    const auto n = static_cast<size_t>(blockLength);
    const size_t total = scene.mic.size();
    std::vector<double> farEnd(n), mic(n), out(n);
    result->error.assign(total, 0.0);
    result->misalignmentDb.clear();
    // Rounded up so that a partial last block has its entry too: 1000 samples in blocks of 256
    // give (1000 + 255) / 256 = 4.
    result->misalignmentDb.reserve((total + n - 1) / n);
    ProgressMeter progress(scene.name + ": module", static_cast<double>(total));
    driver->start();
    for (size_t begin = 0; begin < total; begin += n) {
        const size_t count = std::min(n, total - begin);
        // The driver reads n samples whatever count is, so a short last block must be padded with
        // silence, not with the tail of the block before.
        std::fill(farEnd.begin(), farEnd.end(), 0.0);
        std::fill(mic.begin(), mic.end(), 0.0);
        std::copy_n(scene.farEnd.begin() + static_cast<std::ptrdiff_t>(begin), count,
                    farEnd.begin());
        std::copy_n(scene.mic.begin() + static_cast<std::ptrdiff_t>(begin), count, mic.begin());
        // The block number counts from 1: with blocks of 256, a failure at begin 512 is reported
        // as block 3.
        if (!driver->process(farEnd.data(), mic.data(), out.data())) {
            *error = unprocessedBlockMessage(begin / n + 1, blockLength);
            driver->stop();
            return false;
        }
        // Only count samples are kept: the output for the padding would run past the end of the
        // error signal.
        std::copy_n(out.begin(), count, result->error.begin() + static_cast<std::ptrdiff_t>(begin));
        result->misalignmentDb.push_back(qbhost::misalignmentDb(driver->taps(), scene.response));
        progress.update(static_cast<double>(begin + count));
    }
    driver->stop();
    result->taps = driver->taps();
    result->nanosecondsPerSample =
        std::chrono::duration<double, std::nano>(driver->processingTime()).count() /
        static_cast<double>(total);
    return true;
}
