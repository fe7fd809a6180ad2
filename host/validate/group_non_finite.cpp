// Non-finite input samples: how the filter recovers after a NaN or an infinity enters, with and
// without adaptation, and after a reset. Two effects run side by side on the same white noise
// identification (the target is half the source plus noise 40 dB below it), one of them with
// the non-finite sample. Reported: blocks until the output is finite again, and blocks until
// the disturbed run's error is within 3 dB of the undisturbed run's for good. A module that is
// not finite again and re-converged within the window fails, as does one whose output is not
// finite from the first block after a reset.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "host/validate/run_helpers.h"
#include "host/validate/validation_groups.h"

namespace qbvalidate {

namespace {

constexpr int kWarmUpBlocks = 4;
constexpr int kDelayLeft = 4;
constexpr double kEchoGain = 0.5;
constexpr double kNoiseGain = 0.005;       // 40 dB below the echo
constexpr double kReconvergedRatio = 2.0;  // 3 dB in error energy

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

// One block of the identification into both calls: noise at the source, its echo plus a little
// noise at the target.
void fillIdentification(BlockCall& a, BlockCall& b, qbhost::SeededRandom& random) {
    fillSignal(a.source, SignalKind::Noise, random);
    for (int32_t k = 0; k < a.source.count(); ++k) {
        const double x = a.source.get(k);
        a.target.set(k, kEchoGain * x + kNoiseGain * random.uniform(-0.5, 0.5));
        b.source.set(k, x);
        b.target.set(k, a.target.get(k));
    }
}

bool finiteOutputs(const BlockCall& call) {
    // An unwritten block still holds its mark (a signalling NaN here): not finite output.
    return written(call.error) && written(call.taps) && call.error.allFinite() &&
           call.taps.allFinite();
}

double errorEnergy(const BlockCall& call) {
    double sum = 0.0;
    for (int32_t k = 0; k < call.error.count(); ++k) sum += call.error.get(k) * call.error.get(k);
    return sum;
}

void processBoth(EffectUnderTest& a, BlockCall& callA, EffectUnderTest& b, BlockCall& callB) {
    const uint8_t control = 1;
    callA.markOutputs();
    callB.markOutputs();
    callA.process(*a, a.host.outputCount, &control);
    callB.process(*b, b.host.outputCount, &control);
}

// Blocks after the injected one: from which on the disturbed run's outputs are finite, and from
// which on its error energy stays within 3 dB of the undisturbed run's, to the end of the
// window; -1 when that does not happen within it.
struct Recovery {
    int finite = -1;
    int reconverged = -1;
};

Recovery measureRecovery(GroupContext& context, EffectUnderTest& disturbed, BlockCall& call,
                         EffectUnderTest& undisturbed, BlockCall& twin, int window) {
    Recovery recovery;
    for (int block = 1; block <= window; ++block) {
        fillIdentification(call, twin, context.random());
        processBoth(disturbed, call, undisturbed, twin);
        context.addBlocks(2);
        const bool finite = finiteOutputs(call);
        const bool close =
            finite && errorEnergy(call) <= kReconvergedRatio * errorEnergy(twin) + 1e-300;
        if (!finite) recovery.finite = -1;
        if (finite && recovery.finite < 0) recovery.finite = block;
        if (!close) recovery.reconverged = -1;
        if (close && recovery.reconverged < 0) recovery.reconverged = block;
    }
    return recovery;
}

// Blocks until finite output after a reset, on noise alone, within `window`.
int blocksUntilFinite(GroupContext& context, EffectUnderTest& effect, BlockCall& call, int window) {
    int firstFinite = -1;
    for (int block = 1; block <= window; ++block) {
        processSignal(effect, call, SignalKind::Noise, context.random());
        context.addBlocks(1);
        const bool finite = finiteOutputs(call);
        if (finite && firstFinite < 0) firstFinite = block;
        if (!finite) firstFinite = -1;
    }
    return firstFinite;
}

std::string blocks(int count) {
    return count == 1 ? "the next block" : std::to_string(count) + " blocks";
}

// The worst of the runs of one injection and adaptation state.
struct Worst {
    int runs = 0;
    int finite = 0;
    int reconverged = 0;
    bool failed = false;
};

}  // namespace

void runNonFiniteGroup(GroupContext& context) {
    qbhost::SeededRandom& random = context.random();
    const int window = static_cast<int>(context.scaled(48));
    const int32_t types[] = {FMT_PLAY_BUFFER, FMT_VECTOR | FMT_DOUBLE64, FMT_VECTOR | FMT_FLOAT32};
    const int32_t lengths[] = {64, 1024};
    std::map<std::string, Worst> outcomes;
    for (const Injection& injection : kInjections) {
        for (int32_t flags : types) {
            for (int32_t length : lengths) {
                // Adapting from the first block, and with the adaptation delay still running
                // when the sample comes (it ends kDelayLeft blocks later).
                for (int32_t delay : {0, kWarmUpBlocks + kDelayLeft}) {
                    context.addCase();
                    EffectUnderTest effect(context.module());
                    EffectUnderTest twinEffect(context.module());
                    if (!context.check(effect.ok() && twinEffect.ok(), "LoadEffect returned null"))
                        return;
                    RunSettings settings;
                    settings.flags = flags;
                    settings.length = length;
                    settings.mu = 0.1;
                    settings.delay = delay;
                    settings.taps = true;
                    startRun(effect, settings);
                    startRun(twinEffect, settings);
                    BlockCall call(flags, length, length);
                    BlockCall twin(flags, length, length);
                    for (int block = 0; block < kWarmUpBlocks + 1; ++block) {
                        fillIdentification(call, twin, random);
                        if (block == kWarmUpBlocks) {
                            (injection.intoSource ? call.source : call.target)
                                .set(static_cast<int32_t>(
                                         random.below(static_cast<uint64_t>(length))),
                                     injection.value);
                        }
                        processBoth(effect, call, twinEffect, twin);
                    }
                    context.addBlocks(2 * (kWarmUpBlocks + 1));
                    const Recovery recovery =
                        measureRecovery(context, effect, call, twinEffect, twin, window);
                    const uint8_t reset = 1;
                    effect->setParameter(PARAM_RESET, &reset);
                    const int afterReset = blocksUntilFinite(context, effect, call, 4);
                    const std::string where =
                        std::string(injection.name) + ", " + describe(settings);
                    const bool recovered = recovery.finite > 0 && recovery.reconverged > 0;
                    context.check(recovered,
                                  "%s: the filter does not recover within %d blocks (finite "
                                  "again: %s, re-converged: %s)",
                                  where.c_str(), window, recovery.finite > 0 ? "yes" : "no",
                                  recovery.reconverged > 0 ? "yes" : "no");
                    context.check(afterReset == 1,
                                  "%s: the output is not finite from the first block after a reset",
                                  where.c_str());
                    Worst& worst =
                        outcomes[std::string(injection.name) +
                                 (delay == 0 ? " while adapting"
                                             : " while the delay runs (adapting again 4 blocks "
                                               "later)")];
                    ++worst.runs;
                    worst.failed = worst.failed || !recovered;
                    worst.finite = std::max(worst.finite, recovery.finite);
                    worst.reconverged = std::max(worst.reconverged, recovery.reconverged);
                    effect->stop();
                    twinEffect->stop();
                }
            }
        }
    }
    for (const auto& [outcome, worst] : outcomes) {
        if (worst.failed) {
            context.note("%s: no recovery within %d blocks in at least one of %d runs",
                         outcome.c_str(), window, worst.runs);
        } else {
            context.note(
                "%s: finite again from %s, re-converged (within 3 dB of an undisturbed "
                "run) after %s at most (%d runs: play buffer, f64, f32; N 64 and 1024)",
                outcome.c_str(), blocks(worst.finite).c_str(), blocks(worst.reconverged).c_str(),
                worst.runs);
        }
    }
}

}  // namespace qbvalidate
