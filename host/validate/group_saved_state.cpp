// Saved state: save, load into a fresh effect, save again, byte for byte; documents that are
// cut short or hold random bytes.
#include <cmath>
#include <cstring>
#include <vector>

#include "host/validate/expected_limits.h"
#include "host/validate/run_helpers.h"
#include "host/validate/validation_groups.h"

namespace qbvalidate {

namespace {

constexpr size_t kStateBytes = 10;
// The pieces the state is saved and loaded in, in order.
constexpr size_t kPieces[] = {8, 1, 1};

std::vector<uint8_t> saved(EffectUnderTest& effect) {
    effect.host.setDocument({});
    effect->saveState();
    return effect.host.document;
}

// This host restores its pins together with a document: the taps pin exists while the loaded
// taps output is on (the effect announces no pin count when it loads a state).
void load(EffectUnderTest& effect, const std::vector<uint8_t>& document) {
    effect.host.setDocument(document);
    effect->loadState();
    uint8_t taps = 0;
    effect->getParameter(PARAM_TAPS_OUTPUT, &taps);
    effect.host.outputCount = taps != 0 ? 2 : 1;
}

std::vector<uint8_t> validState(qbhost::SeededRandom& random) {
    static const double kSteps[] = {
        0.0,    1.0,   1e-9, kExpectedStepBelowRange, kExpectedStepAboveRange, kExpectedStepMaximum,
        1e-300, 5e-324};
    const double mu = random.chance(0.5) ? random.unit() : random.pick(kSteps);
    std::vector<uint8_t> state(kStateBytes);
    std::memcpy(state.data(), &mu, sizeof mu);
    state[8] = static_cast<uint8_t>(random.below(2));
    state[9] = static_cast<uint8_t>(random.below(2));
    return state;
}

// Whether the state after loading a document into an effect that held before is what the
// document could fill: each piece the document can still fill is taken, the others keep their
// bytes. A module may read the two flag bytes as on/off and refuse a non-finite step size.
bool loadedAsExpected(const std::vector<uint8_t>& before, const std::vector<uint8_t>& document,
                      const std::vector<uint8_t>& after) {
    if (after.size() != kStateBytes) return false;
    size_t read = 0;
    size_t at = 0;
    for (size_t piece : kPieces) {
        const bool filled = read + piece <= document.size();
        const uint8_t* loaded = filled ? document.data() + read : before.data() + at;
        if (piece == 8) {
            double value;
            std::memcpy(&value, loaded, sizeof value);
            const bool refused = filled && !std::isfinite(value) &&
                                 std::memcmp(after.data() + at, before.data() + at, 8) == 0;
            if (std::memcmp(after.data() + at, loaded, 8) != 0 && !refused) return false;
        } else {
            const uint8_t got = after[at];
            if (got != *loaded && got != (*loaded != 0 ? 1 : 0)) return false;
        }
        if (filled) read += piece;
        at += piece;
    }
    return true;
}

void roundTrips(GroupContext& context) {
    qbhost::SeededRandom& random = context.random();
    const uint64_t count = context.scaled(60);
    for (uint64_t i = 0; i < count; ++i) {
        context.addCase();
        EffectUnderTest first(context.module());
        EffectUnderTest second(context.module());
        if (!first.ok() || !second.ok()) {
            context.fail("LoadEffect returned null");
            return;
        }
        std::vector<uint8_t> state;
        if (random.chance(0.5)) {
            state = validState(random);
            load(first, state);
        } else {
            // Settings made through the parameters.
            first.setStream(FMT_PLAY_BUFFER, 64);
            first->setMu(random.uniform(-0.5, 1.5));
            first->setTapsOutput(random.chance(0.5));
        }
        const std::vector<uint8_t> once = saved(first);
        if (!context.check(once.size() == kStateBytes, "SaveState wrote %zu bytes", once.size())) {
            continue;
        }
        if (!state.empty()) {
            context.check(once == state, "a valid state loaded and saved again is not the same");
        }
        double mu;
        std::memcpy(&mu, once.data(), sizeof mu);
        const double readBack = first->getMu();
        context.check(std::memcmp(&mu, &readBack, sizeof mu) == 0,
                      "the saved step size %.17g is not the parameter's %.17g", mu, readBack);
        load(second, once);
        context.check(saved(second) == once,
                      "a state saved, loaded into a fresh effect and saved again differs");
    }
}

void shortDocuments(GroupContext& context) {
    qbhost::SeededRandom& random = context.random();
    for (size_t length = 0; length <= kStateBytes; ++length) {
        for (int repeat = 0; repeat < 4; ++repeat) {
            context.addCase();
            EffectUnderTest effect(context.module());
            if (!context.check(effect.ok(), "LoadEffect returned null")) return;
            const std::vector<uint8_t> initial = validState(random);
            load(effect, initial);
            std::vector<uint8_t> document = validState(random);
            document.resize(length);
            load(effect, document);
            const std::vector<uint8_t> after = saved(effect);
            context.check(loadedAsExpected(initial, document, after),
                          "loading a document of %zu bytes: the state is not what it could fill",
                          length);
        }
    }
}

void randomDocuments(GroupContext& context) {
    qbhost::SeededRandom& random = context.random();
    const uint64_t count = context.scaled(60);
    uint64_t stepOutside = 0;
    uint64_t divergedRuns = 0;
    for (uint64_t i = 0; i < count; ++i) {
        context.addCase();
        EffectUnderTest effect(context.module());
        EffectUnderTest fresh(context.module());
        if (!effect.ok() || !fresh.ok()) {
            context.fail("LoadEffect returned null");
            return;
        }
        std::vector<uint8_t> document(random.index(24));
        for (uint8_t& byte : document) byte = static_cast<uint8_t>(random.below(256));
        load(effect, document);
        const double mu = effect->getMu();
        if (!(mu >= 0.0 && mu <= 1.0)) ++stepOutside;
        const std::vector<uint8_t> once = saved(effect);
        context.check(once.size() == kStateBytes, "SaveState after a random load wrote %zu bytes",
                      once.size());
        load(fresh, once);
        context.check(saved(fresh) == once,
                      "the state after a random load does not survive a save and load");
        // A run that starts afterwards takes the step size from the panel's field, which shows
        // what was loaded. Its outputs are counted, not judged: the step size may be outside
        // its range.
        RunSettings settings;
        settings.length = 64;
        effect.setStream(settings.flags, settings.length);
        effect->start();
        BlockCall call(settings.flags, settings.length, settings.length);
        bool finite = true;
        for (int block = 0; block < 8; ++block) {
            processSignal(effect, call, SignalKind::Noise, random);
            context.addBlocks(1);
            context.check(call.error.guardIntact() && call.taps.guardIntact(),
                          "a run after a random state load wrote behind an output block");
            finite = finite && call.error.allFinite();
        }
        if (!finite) ++divergedRuns;
        effect->stop();
    }
    context.note(
        "%llu of %llu random documents loaded a step size outside 0..1 (kept as loaded); "
        "%llu runs started after them gave non-finite output within 8 blocks",
        static_cast<unsigned long long>(stepOutside), static_cast<unsigned long long>(count),
        static_cast<unsigned long long>(divergedRuns));
}

void loadDuringRun(GroupContext& context) {
    qbhost::SeededRandom& random = context.random();
    for (int i = 0; i < 8; ++i) {
        context.addCase();
        EffectUnderTest effect(context.module());
        if (!context.check(effect.ok(), "LoadEffect returned null")) return;
        RunSettings settings;
        settings.flags = random.pick(qbhost::sampleFormats()).flags;
        settings.length = 1 << random.between(0, 8);
        settings.taps = random.chance(0.5);
        startRun(effect, settings);
        BlockCall call(settings.flags, settings.length, settings.length);
        for (int block = 0; block < 6; ++block) {
            if (block == 2) load(effect, validState(random));
            if (block == 4) saved(effect);
            processSignal(effect, call, SignalKind::Noise, random);
            context.addBlocks(1);
            checkProcessedOutputs(context, effect, call,
                                  "state loaded during a run (" + describe(settings) + ")");
        }
        effect->stop();
    }
}

}  // namespace

void runSavedStateGroup(GroupContext& context) {
    roundTrips(context);
    shortDocuments(context);
    randomDocuments(context);
    loadDuringRun(context);
}

}  // namespace qbvalidate
