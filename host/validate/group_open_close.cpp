// Many effects created and destroyed, several alive at once, each independent of the others.
#include <cstring>
#include <memory>
#include <vector>

#include "host/validate/expected_limits.h"
#include "host/validate/run_helpers.h"
#include "host/validate/validation_groups.h"

namespace qbvalidate {

namespace {

constexpr int kMaxAlive = 8;

// The settings one effect was given, to be read back unchanged however the others were used.
struct LiveEffect {
    // Held by pointer, so the vector can move and erase entries while the effect itself stays at
    // its address.
    std::unique_ptr<EffectUnderTest> effect;
    double mu;
    int32_t delay;
    bool taps;
    HWND panel;
};

// Fills the buffers with known bytes before the call, so that both a missing write and a write too
// many can be told from the result.
void checkInfo(GroupContext& context) {
    context.addCase();
    char name[16];
    std::memset(name, 0xAB, sizeof name);
    int32_t kind = 0;
    EffectInfo info;
    std::memset(&info, 0xCD, sizeof info);
    context.module().getInfoEffect()(name, &kind, &info);
    // Seven letters and five zero bytes. Compared with memcmp, because a string comparison would
    // stop at the first zero and miss garbage in the padding.
    const char expected[12] = {'Q', 'u', 'e', 'n', 'b', 'a', 'r', 0, 0, 0, 0, 0};
    context.check(std::memcmp(name, expected, sizeof expected) == 0,
                  "GetInfoEffect: the name is not \"Quenbar\" and five zero bytes");
    bool beyond = true;
    for (size_t i = 12; i < sizeof name; ++i)
        beyond = beyond && static_cast<uint8_t>(name[i]) == 0xAB;
    context.check(beyond, "GetInfoEffect wrote more than 12 name bytes");
    context.check(kind == 95, "GetInfoEffect: kind %d, expected 95", kind);
    context.check(info.inputCount == 2 && info.outputCount == 1 && info.infoFlag == 1,
                  "GetInfoEffect: info %d in, %d out, flag %d", info.inputCount, info.outputCount,
                  info.infoFlag);
    // Built from the same 0xCD fill as the record, so it equals a word that the call left alone.
    int32_t untouched;
    std::memset(&untouched, 0xCD, sizeof untouched);
    context.check(info.unwritten[0] == untouched && info.unwritten[1] == untouched,
                  "GetInfoEffect wrote the two words it leaves alone");

    context.addCase();
    // The info record is optional: with null in its place the name and kind must still arrive.
    char again[12] = {};
    kind = 0;
    context.module().getInfoEffect()(again, &kind, nullptr);
    context.check(std::strcmp(again, "Quenbar") == 0 && kind == 95,
                  "GetInfoEffect with a null info record");
}

// Compares the effect's present settings with those remembered in its LiveEffect. The step size
// must come back exactly, without tolerance; the taps byte only counts as zero or not zero.
void checkUnchanged(GroupContext& context, const LiveEffect& live) {
    const double mu = (*live.effect)->getMu();
    const int32_t delay = (*live.effect)->getDelay();
    uint8_t taps = 0;
    (*live.effect)->getParameter(PARAM_TAPS_OUTPUT, &taps);
    context.check(mu == live.mu && delay == live.delay && (taps != 0) == live.taps,
                  "an effect's settings changed while others were used: mu %.17g (set %.17g), "
                  "delay %d (set %d), taps %d (set %d)",
                  mu, live.mu, delay, live.delay, taps, live.taps ? 1 : 0);
    context.check((*live.effect)->getPanelWindow() == live.panel,
                  "an effect's panel window changed while others were used");
}

// Creates and destroys effects in random order, keeping up to kMaxAlive alive, and uses the
// live ones in between.
void churn(GroupContext& context) {
    qbhost::SeededRandom& random = context.random();
    std::vector<LiveEffect> alive;
    const uint64_t total = context.scaled(160);
    uint64_t created = 0;
    // Once the total is reached nothing more is created, so each further pass destroys one effect
    // until none is left. Every effect thus goes through the check before its destruction.
    while (created < total || !alive.empty()) {
        // With none alive it must create, as there is nothing to pick for destruction; with eight
        // alive it must destroy. In between, creation has a chance of 0.6, so the number alive
        // tends to grow and effects overlap.
        const bool create =
            created < total && (alive.empty() || (alive.size() < kMaxAlive && random.chance(0.6)));
        if (create) {
            ++created;
            context.addCase();
            LiveEffect live{std::make_unique<EffectUnderTest>(context.module()), 0.0, 0, false,
                            nullptr};
            // A failed creation has already been counted in created, so the loop still ends when
            // every load fails.
            if (!context.check(live.effect->ok(), "LoadEffect returned null")) continue;
            live.mu = random.uniform(0.0, 0.9);
            live.delay = random.between(0, kExpectedDelayMaximum);
            live.taps = random.chance(0.5);
            live.effect->setStream(FMT_PLAY_BUFFER, 64);
            (*live.effect)->setMu(live.mu);
            (*live.effect)->setDelay(live.delay);
            (*live.effect)->setTapsOutput(live.taps);
            live.panel = (*live.effect)->getPanelWindow();
            for (const LiveEffect& other : alive) {
                // Null panels are left out: several effects may have none without sharing
                // anything.
                context.check(live.panel == nullptr || live.panel != other.panel,
                              "two live effects share a panel window");
                context.check(live.effect->client->raw() != other.effect->client->raw(),
                              "LoadEffect returned a live effect again");
            }
            // Added only after the comparisons above, or the effect would be found to share its
            // panel and address with itself.
            alive.push_back(std::move(live));
        } else {
            const size_t index = random.index(alive.size());
            // The last chance to see whether the effect was disturbed, so it comes before the
            // erase that destroys it.
            checkUnchanged(context, alive[index]);
            alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(index));
        }
        // Use one of the live effects: a short run, which must leave the others alone.
        if (!alive.empty() && random.chance(0.3)) {
            LiveEffect& used = alive[random.index(alive.size())];
            EffectUnderTest& effect = *used.effect;
            effect->start();
            BlockCall call(FMT_PLAY_BUFFER, 64, 64);
            processSignal(effect, call, SignalKind::Noise, random);
            context.addBlocks(1);
            effect->stop();
            // A run takes the step size from the panel's field, as the field shows it.
            used.mu = effect->getMu();
            // The list includes the used effect: its delay, taps setting and panel must survive
            // its own run too, while its mu has just been read anew.
            for (const LiveEffect& other : alive) checkUnchanged(context, other);
        }
    }
}

// Two effects with the same settings and inputs, their blocks interleaved with a third one's
// that runs differently, give the same outputs.
void interleavedRuns(GroupContext& context) {
    qbhost::SeededRandom& random = context.random();
    const uint64_t runs = context.scaled(6);
    for (uint64_t run = 0; run < runs; ++run) {
        context.addCase();
        EffectUnderTest a(context.module());
        EffectUnderTest b(context.module());
        EffectUnderTest other(context.module());
        if (!a.ok() || !b.ok() || !other.ok()) {
            context.fail("LoadEffect returned null");
            return;
        }
        RunSettings settings;
        settings.flags = random.pick(qbhost::sampleFormats()).flags;
        settings.length = 1 << random.between(0, 9);
        settings.mu = random.uniform(0.01, 0.5);
        settings.delay = random.between(0, 2);
        settings.taps = true;
        RunSettings otherSettings = settings;
        // The third effect differs in step size, taps output and signal, so that state shared
        // between effects would show in the outputs of the other two.
        otherSettings.mu = 0.9;
        otherSettings.taps = false;
        startRun(a, settings);
        startRun(b, settings);
        startRun(other, otherSettings);
        BlockCall callA(settings.flags, settings.length, settings.length);
        BlockCall callB(settings.flags, settings.length, settings.length);
        // Gives b's outputs another mark than a's, so that samples which neither effect writes are
        // not taken for agreement.
        callB.outputMark = Mark::Second;
        BlockCall callOther(settings.flags, settings.length, settings.length);
        const int blocks = 12;
        for (int block = 0; block < blocks; ++block) {
            // One draw per block seeds separate generators: a and b get the same noise from equal
            // seeds, the third effect another stream from the complement. The third runs between
            // the two, so b always follows a foreign block.
            const uint64_t seed = random.next();
            qbhost::SeededRandom inputs(seed);
            processSignal(a, callA, SignalKind::Noise, inputs);
            qbhost::SeededRandom otherInputs(~seed);
            processSignal(other, callOther, SignalKind::FullScale, otherInputs);
            qbhost::SeededRandom sameInputs(seed);
            processSignal(b, callB, SignalKind::Noise, sameInputs);
            context.addBlocks(3);
            if (!context.check(sameOutputs(callA, callB, true),
                               "two effects with the same settings and inputs differ at block %d "
                               "(%s) while a third one ran",
                               block + 1, describe(settings).c_str())) {
                // One failure per run is enough, since a difference in state carries over into
                // later blocks. The break still leads to the Stop calls below.
                break;
            }
        }
        a->stop();
        b->stop();
        other->stop();
    }
}

}  // namespace

// The last two steps draw from the same seeded source, so a change in the number of draws in churn
// also changes the cases of interleavedRuns for a given seed.
void runOpenCloseGroup(GroupContext& context) {
    checkInfo(context);
    churn(context);
    interleavedRuns(context);
}

}  // namespace qbvalidate
