// Non-finite input samples: how many blocks it takes for the output to be finite again after a
// NaN or an infinity enters, with and without adaptation, and after a reset. The figures are
// reported; only a reset that does not bring finite output back is a failure.
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "run_helpers.h"
#include "validation_groups.h"

namespace qbvalidate {

namespace {

constexpr int kWarmUpBlocks = 4;
constexpr int kDelayLeft = 4;

struct Injection {
    const char* name;
    double value;
    bool intoSource;
};

const Injection kInjections[] = {
    {"NaN in the source", std::numeric_limits<double>::quiet_NaN(), true},
    {"NaN in the target", std::numeric_limits<double>::quiet_NaN(), false},
    {"+inf in the source", std::numeric_limits<double>::infinity(), true},
    {"-inf in the target", -std::numeric_limits<double>::infinity(), false},
};

// Blocks after the injected one until the outputs are written and finite again and stay so for
// the rest of the window; -1 when that does not happen within the window.
int blocksUntilFinite(GroupContext& context, EffectUnderTest& effect, BlockCall& call, int window) {
    RandomSource& random = context.random();
    int firstFinite = -1;
    for (int block = 1; block <= window; ++block) {
        processSignal(effect, call, SignalKind::Noise, random);
        context.addBlocks(1);
        // An unwritten block still holds the finite mark: it does not count as finite output.
        const bool finite = written(call.error) && written(call.taps) && call.error.allFinite() &&
                            call.taps.allFinite();
        if (finite && firstFinite < 0) firstFinite = block;
        if (!finite) firstFinite = -1;
    }
    return firstFinite;
}

std::string figure(int blocks, int window) {
    if (blocks < 0) return "not finite again within " + std::to_string(window) + " blocks";
    if (blocks == 1) return "finite again from the next block";
    return "finite again after " + std::to_string(blocks) + " blocks";
}

}  // namespace

void runNonFiniteGroup(GroupContext& context) {
    RandomSource& random = context.random();
    const int window = static_cast<int>(context.scaled(48));
    const int32_t types[] = {FMT_PLAY_BUFFER, FMT_VECTOR | FMT_DOUBLE64, FMT_VECTOR | FMT_FLOAT32};
    const int32_t lengths[] = {64, 1024};
    // How often each outcome was seen, by injection and adaptation state.
    std::map<std::string, int> outcomes;
    for (const Injection& injection : kInjections) {
        for (int32_t flags : types) {
            for (int32_t length : lengths) {
                // Adapting from the first block, and with the adaptation delay still running
                // when the sample comes (it ends kDelayLeft blocks later).
                for (int32_t delay : {0, kWarmUpBlocks + kDelayLeft}) {
                    context.addCase();
                    EffectUnderTest effect(context.module());
                    if (!context.check(effect.ok(), "LoadEffect returned null")) return;
                    RunSettings settings;
                    settings.flags = flags;
                    settings.length = length;
                    settings.mu = 0.1;
                    settings.delay = delay;
                    settings.taps = true;
                    startRun(effect, settings);
                    BlockCall call(flags, length, length);
                    for (int block = 0; block < kWarmUpBlocks; ++block) {
                        processSignal(effect, call, SignalKind::Noise, random);
                    }
                    fillSignal(call.source, SignalKind::Noise, random);
                    fillSignal(call.target, SignalKind::Noise, random);
                    (injection.intoSource ? call.source : call.target)
                        .set(static_cast<int32_t>(random.below(static_cast<uint64_t>(length))),
                             injection.value);
                    call.markOutputs();
                    const uint8_t control = 1;
                    call.process(*effect, effect.host.outputCount, &control);
                    context.addBlocks(5);
                    const int recovery = blocksUntilFinite(context, effect, call, window);
                    const uint8_t reset = 1;
                    effect->setParameter(PARAM_RESET, &reset);
                    const int afterReset = blocksUntilFinite(context, effect, call, 4);
                    const std::string where =
                        std::string(injection.name) + ", " + describe(settings);
                    const std::string outcome =
                        std::string(injection.name) +
                        (delay == 0 ? " while adapting: "
                                    : " while the delay runs (adapting again 4 blocks later): ") +
                        figure(recovery, window) + " without a reset; after a reset " +
                        figure(afterReset, 4);
                    ++outcomes[outcome];
                    context.check(afterReset == 1,
                                  "%s: the output is not finite from the first block after a reset",
                                  where.c_str());
                    effect->stop();
                }
            }
        }
    }
    for (const auto& [outcome, runs] : outcomes) {
        context.note("%s (%d of 6 runs: play buffer, f64, f32; N 64 and 1024)", outcome.c_str(),
                     runs);
    }
}

}  // namespace qbvalidate
