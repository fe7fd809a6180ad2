// Runs over a grid of block lengths and every sample type, with noise, silence, full-scale and
// denormal inputs. Powers of two are processed; other lengths leave every block unprocessed.
// Integer types run a twin effect beside, fed the same blocks with the other output mark, so
// that an error block can be told unwritten although every integer value is a possible output.
#include <algorithm>
#include <memory>
#include <string>

#include "engine/filter_limits.h"
#include "host/validate/expected_limits.h"
#include "host/validate/run_helpers.h"
#include "host/validate/validation_groups.h"

namespace qbvalidate {

namespace {

constexpr int32_t kLengths[] = {1,    2,    3,    4,    5,     7,     8,     16,    31,
                                64,   100,  128,  255,  256,   500,   512,   1000,  1024,
                                2047, 2048, 4096, 8192, 10000, 16384, 32768, 65535, 65536};

void runOne(GroupContext& context, const RunSettings& settings, uint64_t samplesPerRun) {
    qbhost::SeededRandom& random = context.random();
    context.addCase();
    EffectUnderTest effect(context.module());
    if (!context.check(effect.ok(), "LoadEffect returned null")) return;
    startRun(effect, settings);
    std::unique_ptr<EffectUnderTest> twin;
    if (!qbhost::floatingSamples(settings.flags)) {
        twin = std::make_unique<EffectUnderTest>(context.module());
        if (!context.check(twin->ok(), "LoadEffect returned null")) return;
        startRun(*twin, settings);
    }
    const bool processed = filter_limits::isPowerOfTwo(settings.length);
    // Every kind of input at least once, more blocks for short lengths.
    const uint64_t blocks =
        std::clamp<uint64_t>(samplesPerRun / static_cast<uint64_t>(settings.length), 5, 40);
    BlockCall call(settings.flags, settings.length, settings.length);
    BlockCall twinCall(settings.flags, settings.length, settings.length);
    twinCall.outputMark = Mark::Second;
    for (uint64_t block = 0; block < blocks; ++block) {
        const SignalKind kind =
            block == 0 ? static_cast<SignalKind>(random.below(4)) : kSignalKinds[block % 4];
        const uint64_t seed = random.next();
        qbhost::SeededRandom inputs(seed);
        processSignal(effect, call, kind, inputs);
        if (twin) {
            qbhost::SeededRandom sameInputs(seed);
            processSignal(*twin, twinCall, kind, sameInputs);
        }
        context.addBlocks(1);
        const std::string where = describe(settings) + ", block " + std::to_string(block + 1) +
                                  " (" + signalName(kind) + ")";
        if (!processed) {
            checkUntouchedOutputs(context, call, where);
            continue;
        }
        checkProcessedOutputs(context, effect, call, where, twin ? &twinCall : nullptr);
        if (block == 0) {
            // Zero weights and a zero history: the error is the target itself.
            context.check(errorEqualsTarget(call), "%s: the first block's error is not its target",
                          where.c_str());
            if (settings.taps && settings.delay > 0) {
                context.check(tapsAreZero(call), "%s: taps before any adaptation are not zero",
                              where.c_str());
            }
        }
    }
    effect->stop();
    if (twin) (*twin)->stop();
}

}  // namespace

void runBlockGridGroup(GroupContext& context) {
    qbhost::SeededRandom& random = context.random();
    const uint64_t samplesPerRun = context.scaled(16384);
    for (int32_t length : kLengths) {
        for (const qbhost::SampleFormat& type : qbhost::sampleFormats()) {
            RunSettings settings;
            settings.flags = type.flags;
            settings.length = length;
            settings.mu = random.uniform(0.0, kExpectedStepAboveRange);
            settings.delay = random.between(0, 2);
            settings.taps = random.chance(0.5);
            runOne(context, settings, samplesPerRun);
        }
    }
}

}  // namespace qbvalidate
