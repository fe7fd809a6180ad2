/*
 * Runs a whole echo scene through Speex's echo canceller and returns the residual with the time
 * spent per sample. Both signals are turned into 16-bit samples up front, then fed in step, frame
 * by frame, to one canceller state that adapts across the scene. The far end must be at least as
 * long as the microphone signal, whose length sets the loop.
 */
#include <speex/speex_echo.h>

#include <algorithm>
#include <chrono>

#include "host/cli/progress_meter.h"
#include "host/cli/speex_peer.h"
#include "host/lib/echo_scene_builder.h"

CancellerResult runSpeexOnScene(const EchoScene& scene, int32_t filterLength) {
    const auto n = static_cast<size_t>(kSpeexFrame);
    const size_t total = scene.mic.size();
    const std::vector<int16_t> farEnd = qbhost::toSixteenBit(scene.farEnd);
    const std::vector<int16_t> mic = qbhost::toSixteenBit(scene.mic);
    SpeexEchoState* state = speex_echo_state_init(kSpeexFrame, filterLength);
    spx_int32_t rate = scene.sampleRate;
    speex_echo_ctl(state, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);

    CancellerResult result;
    result.error.assign(total, 0.0);
    std::vector<spx_int16_t> farBlock(n), micBlock(n), outBlock(n);
    std::chrono::steady_clock::duration processing{};
    ProgressMeter progress(scene.name + ": Speex", static_cast<double>(total));
    for (size_t begin = 0; begin < total; begin += n) {
        const size_t count = std::min(n, total - begin);
        // Zeros pad the last frame: with 600 samples it starts at 512, holds 88 and leaves 168
        // silent.
        std::fill(farBlock.begin(), farBlock.end(), spx_int16_t{0});
        std::fill(micBlock.begin(), micBlock.end(), spx_int16_t{0});
        std::copy_n(farEnd.begin() + static_cast<std::ptrdiff_t>(begin), count, farBlock.begin());
        std::copy_n(mic.begin() + static_cast<std::ptrdiff_t>(begin), count, micBlock.begin());
        const auto start = std::chrono::steady_clock::now();
        speex_echo_cancellation(state, micBlock.data(), farBlock.data(), outBlock.data());
        // Only the canceller call is timed, so copying and progress output don't count.
        processing += std::chrono::steady_clock::now() - start;
        // Padding is dropped here; an output of -16384 becomes -0.5.
        for (size_t k = 0; k < count; ++k) result.error[begin + k] = outBlock[k] / 32768.0;
        progress.update(static_cast<double>(begin + count));
    }
    speex_echo_state_destroy(state);
    result.nanosecondsPerSample =
        std::chrono::duration<double, std::nano>(processing).count() / static_cast<double>(total);
    return result;
}
