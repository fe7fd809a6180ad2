/*
 * Sets up a run, feeds it blocks and judges what came out. startRun comes first, then
 * processSignal for a block, then the checks and comparisons on the same BlockCall. The link
 * between them is the mark put on the outputs just before Process: the checks read it afterwards
 * to tell written samples from untouched ones. Checks that take a GroupContext record their
 * findings there, while the comparisons only return a bool and leave the verdict to the caller.
 */
#include "host/validate/run_helpers.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace qbvalidate {

std::string describe(const RunSettings& settings) {
    // Stays "?" when no format has exactly these flags.
    const char* type = "?";
    for (const qbhost::SampleFormat& format : qbhost::sampleFormats()) {
        if (format.flags == settings.flags) type = format.name;
    }
    char text[160];
    std::snprintf(text, sizeof text, "%s, N=%d, mu=%.9g, delay %d, taps %s", type, settings.length,
                  settings.mu, settings.delay, settings.taps ? "on" : "off");
    return text;
}

void startRun(EffectUnderTest& effect, const RunSettings& settings) {
    effect.prepareRun(settings.flags, settings.length, settings.mu, settings.delay, settings.taps);
    effect->start();
}

int32_t processSignal(EffectUnderTest& effect, BlockCall& call, SignalKind kind,
                      qbhost::SeededRandom& random) {
    // Source is drawn before target from one generator, so two effects fed from generators in the
    // same state get identical inputs. Changing the order changes the inputs a seed stands for.
    fillSignal(call.source, kind, random);
    fillSignal(call.target, kind, random);
    call.markOutputs();
    const uint8_t control = 1;
    return call.process(*effect, effect.host.outputCount, &control);
}

bool written(const SampleBuffer& block) {
    return !provablyUnwritten(block);
}

void checkProcessedOutputs(GroupContext& context, const EffectUnderTest& effect,
                           const BlockCall& call, const std::string& where, const BlockCall* twin) {
    context.check(call.error.guardIntact(), "%s: Process wrote behind the error block",
                  where.c_str());
    context.check(call.taps.guardIntact(), "%s: Process wrote behind the taps block",
                  where.c_str());
    // Without a twin this can fail only for floating types, since an integer block is then not
    // provably unwritten.
    context.check(!provablyUnwritten(call.error, twin != nullptr ? &twin->error : nullptr),
                  "%s: Process left the error block unwritten", where.c_str());
    if (qbhost::floatingSamples(call.recordFlags)) {
        context.check(call.error.allFinite(), "%s: non-finite error output for finite input",
                      where.c_str());
    }
    // Taps are expected only when the host has a second output, the call carries a taps block and
    // the effect's parameter is on. tapsOn starts at 0, so a getParameter that writes nothing
    // counts as off.
    const bool tapsGiven = effect.host.outputCount >= 2 && call.tapsPresent;
    uint8_t tapsOn = 0;
    effect->getParameter(PARAM_TAPS_OUTPUT, &tapsOn);
    if (tapsGiven && tapsOn != 0) {
        context.check(written(call.taps), "%s: Process left the taps block unwritten",
                      where.c_str());
        context.check(call.taps.allFinite(), "%s: non-finite taps output for finite input",
                      where.c_str());
    }
}

void checkUntouchedOutputs(GroupContext& context, const BlockCall& call, const std::string& where) {
    context.check(call.error.intact() && call.taps.intact(),
                  "%s: a block left unprocessed wrote an output", where.c_str());
}

bool sameOutputs(const BlockCall& a, const BlockCall& b, bool compareTaps) {
    if (a.error.count() != b.error.count()) return false;
    // Has to precede the sample loops: two untouched floating blocks hold NaN marks, and the loops
    // take NaN against NaN as equal.
    if (provablyUnwritten(a.error, &b.error) || provablyUnwritten(b.error, &a.error)) return false;
    if (compareTaps && (provablyUnwritten(a.taps, &b.taps) || provablyUnwritten(b.taps, &a.taps)))
        return false;
    for (int32_t i = 0; i < a.error.count(); ++i) {
        const double x = a.error.get(i);
        const double y = b.error.get(i);
        // NaN matches NaN here, and 0.0 matches -0.0, so this is equality of values and not of
        // bits.
        if (!(x == y || (std::isnan(x) && std::isnan(y)))) return false;
    }
    if (!compareTaps) return true;
    for (int32_t i = 0; i < a.taps.count(); ++i) {
        const double x = a.taps.get(i);
        const double y = b.taps.get(i);
        if (!(x == y || (std::isnan(x) && std::isnan(y)))) return false;
    }
    return true;
}

bool errorEqualsTarget(const BlockCall& call) {
    for (int32_t i = 0; i < call.error.count(); ++i) {
        // Unlike sameOutputs, a NaN on either side makes this false, so a floating block that
        // still holds its mark does not pass. An empty block does.
        if (call.error.get(i) != call.target.get(i)) return false;
    }
    return true;
}

bool errorIsZero(const BlockCall& call) {
    for (int32_t i = 0; i < call.error.count(); ++i) {
        // -0.0 counts as zero, NaN does not, and an empty block gives true.
        if (call.error.get(i) != 0.0) return false;
    }
    return true;
}

bool tapsAreZero(const BlockCall& call) {
    for (int32_t i = 0; i < call.taps.count(); ++i) {
        if (call.taps.get(i) != 0.0) return false;
    }
    return true;
}

}  // namespace qbvalidate
