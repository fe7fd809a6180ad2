// The run lifecycle as hosts get it wrong or stretch it: Stop without Start and twice, Process
// outside a run, Start/Stop cycles, control bytes, missing data and output blocks, records and
// block lengths that differ from the run's, length notices and resets. Where a block must leave
// no trace, the effect is compared sample for sample with a reference effect that never saw it.
#include <cstdint>
#include <string>

#include "host/validate/allocation_counter.h"
#include "host/validate/run_helpers.h"
#include "host/validate/validation_groups.h"

namespace qbvalidate {

namespace {

// The ways in which one block, or one call between blocks, departs from a normal run. A new value
// also needs a text in twistName, a case in twistedRun and a place in the list of
// runRunProtocolGroup.
enum class Twist {
    SkipByControl,
    NullControl,
    ControlAllBits,
    NoSource,
    NoTarget,
    NoError,
    NoTapsBlock,
    LengthNotice,
    OtherRecordLength,
    OtherHostBlockLength,
};

// The texts open the failure messages of twistedRun. The switch has no default, so a compiler that
// warns about unhandled enum values can point out a missing one; the final return is for values
// outside the enum.
const char* twistName(Twist twist) {
    switch (twist) {
        case Twist::SkipByControl:
            return "control byte with bit 0 clear";
        case Twist::NullControl:
            return "no control byte";
        case Twist::ControlAllBits:
            return "control byte 0xff";
        case Twist::NoSource:
            return "no source block";
        case Twist::NoTarget:
            return "no target block";
        case Twist::NoError:
            return "no error block";
        case Twist::NoTapsBlock:
            return "no taps block";
        case Twist::LengthNotice:
            return "OnLengthChange during the run";
        case Twist::OtherRecordLength:
            return "a record length other than the run's";
        case Twist::OtherHostBlockLength:
            return "a block length (request 11) other than the run's";
    }
    return "?";
}

// Equal seeds give equal blocks: one generator fills the source first and the target after it, so
// the order of the two calls is part of the result. The outputs are marked again each time, as the
// checks after Process tell written from unwritten samples by these marks.
void fillInputs(BlockCall& call, uint64_t seed) {
    qbhost::SeededRandom inputs(seed);
    fillSignal(call.source, SignalKind::Noise, inputs);
    fillSignal(call.target, SignalKind::Noise, inputs);
    call.markOutputs();
}

int32_t processWith(EffectUnderTest& effect, BlockCall& call, const uint8_t* control) {
    return call.process(*effect, effect.host.outputCount, control);
}

// For each sample format, calls Stop and Process on an effect that has not been started, then
// again after a run without blocks. Whatever Process does there, it must stay inside the output
// blocks.
void outsideRuns(GroupContext& context) {
    qbhost::SeededRandom& random = context.random();
    for (const qbhost::SampleFormat& type : qbhost::sampleFormats()) {
        context.addCase();
        EffectUnderTest effect(context.module());
        if (!context.check(effect.ok(), "LoadEffect returned null")) return;
        effect.setStream(type.flags, 64);
        // Stop without any Start before it, and then once more.
        effect->stop();
        effect->stop();
        BlockCall call(type.flags, 64, 64);
        processSignal(effect, call, SignalKind::Noise, random);
        context.addBlocks(1);
        // Only a write behind the blocks is a failure here. Writing the error block itself is
        // merely noted below, as no particular output is demanded outside a run.
        context.check(call.error.guardIntact() && call.taps.guardIntact(),
                      "Process before Start (%s) wrote behind an output block", type.name);
        if (!call.error.intact())
            context.note("Process before Start (%s) wrote the error block", type.name);
        effect->start();
        effect->stop();
        effect->stop();
        processSignal(effect, call, SignalKind::Noise, random);
        context.addBlocks(1);
        context.check(call.error.guardIntact() && call.taps.guardIntact(),
                      "Process after Stop (%s) wrote behind an output block", type.name);
    }
}

// Block lengths that name no usable run: Start must not size arrays by them. A length whose
// doubling leaves the 32-bit range below is the one that wraps to a large positive count.
void unusableLengths(GroupContext& context) {
    // Without counting, the largest allocation reads 0 and would pass for any Start.
    const bool counting = watchModuleAllocations(context.module());
    // The cases below run all the same without counting, so the calls are still exercised with
    // these lengths; only the size check is left out.
    if (!counting) {
        context.note(
            "the largest allocation of Start is not checked: heap operations are not "
            "counted for this module");
    }
    // Doubled in 32 bits, -2131294976 wraps to 32377344, which as 8-byte samples would take
    // 259018752 bytes, well over the limit below. INT32_MIN / 2 - 1 wraps to 2147483646, INT32_MIN
    // to 0 and INT32_MAX to -2.
    const int32_t lengths[] = {0, -1, -1000, -2131294976, INT32_MIN, INT32_MIN / 2 - 1, INT32_MAX};
    for (const int32_t flags : {FMT_PLAY_BUFFER, FMT_VECTOR | FMT_DOUBLE64}) {
        for (int32_t length : lengths) {
            context.addCase();
            EffectUnderTest effect(context.module());
            if (!context.check(effect.ok(), "LoadEffect returned null")) return;
            effect.setStream(flags, length);
            // Reset right before Start and read right after it, so that neither the creation of
            // the effect nor the buffers of the BlockCall below enter the figure.
            resetLargestAllocation();
            effect->start();
            const uint64_t largest = allocationTally().largestBytes;
            // The blocks hold 16 samples whatever length Start was given. The outputs are not
            // judged; the call is there to show that Process and Stop can follow such a Start.
            BlockCall call(flags, 16, 16);
            const uint8_t control = 1;
            call.markOutputs();
            call.process(*effect, effect.host.outputCount, &control);
            context.addBlocks(1);
            effect->stop();
            // Placed after Stop, so that an uncounted case still goes through the whole sequence.
            if (!counting) continue;
            // The limit is 64 MiB, that is 67108864 bytes, for the largest single allocation and
            // not for the sum of them.
            context.check(largest < (uint64_t{64} << 20),
                          "Start with block length %d (flags 0x%x) allocated a block of %llu bytes",
                          length, flags, static_cast<unsigned long long>(largest));
        }
    }
}

// One effect serves all cycles while format, length, step size, delay and taps output change from
// one to the next. Anything left over from an earlier run, such as weights or arrays of another
// size, can therefore show in a later one.
void startStopCycles(GroupContext& context) {
    qbhost::SeededRandom& random = context.random();
    EffectUnderTest effect(context.module());
    if (!context.check(effect.ok(), "LoadEffect returned null")) return;
    const uint64_t cycles = context.scaled(24);
    for (uint64_t cycle = 0; cycle < cycles; ++cycle) {
        context.addCase();
        RunSettings settings;
        settings.flags = random.pick(qbhost::sampleFormats()).flags;
        settings.length = 1 << random.between(0, 10);
        settings.mu = random.uniform(0.0, 0.9);
        settings.delay = random.between(0, 3);
        settings.taps = random.chance(0.5);
        startRun(effect, settings);
        BlockCall call(settings.flags, settings.length, settings.length);
        // May be zero: a Start followed directly by Stop is a cycle too.
        const int blocks = random.between(0, 4);
        for (int block = 0; block < blocks; ++block) {
            // The number drawn is cast to a SignalKind, so the order of that enum decides which
            // signals occur here.
            processSignal(effect, call, static_cast<SignalKind>(random.below(4)), random);
            context.addBlocks(1);
            const std::string where =
                "cycle " + std::to_string(cycle + 1) + ", " + describe(settings);
            checkProcessedOutputs(context, effect, call, where);
            // With zero weights the filter's own output is zero, so the error must equal the
            // target. Later blocks are not held to this, since the filter may have adapted by
            // then.
            if (block == 0) {
                context.check(errorEqualsTarget(call),
                              "%s: the first block after Start does not start from zero weights",
                              where.c_str());
            }
        }
        effect->stop();
        // A second Stop in some of the cycles must not spoil the next Start on the same effect.
        if (random.chance(0.3)) effect->stop();
    }
}

// One twisted block in the middle of a run, then blocks that must match the reference's.
void twistedRun(GroupContext& context, Twist twist, const RunSettings& settings) {
    // Two effects run with the same settings and inputs. Two normal blocks show that they agree,
    // then only one of them meets the twist, and three more normal blocks show whether the twist
    // left a trace in its state.
    qbhost::SeededRandom& random = context.random();
    context.addCase();
    EffectUnderTest effect(context.module());
    EffectUnderTest reference(context.module());
    if (!effect.ok() || !reference.ok()) {
        context.fail("LoadEffect returned null");
        return;
    }
    startRun(effect, settings);
    startRun(reference, settings);
    const int32_t n = settings.length;
    BlockCall call(settings.flags, n, n);
    BlockCall referenceCall(settings.flags, n, n);
    // Different marks keep samples that neither effect wrote from passing as equal outputs.
    referenceCall.outputMark = Mark::Second;
    const uint8_t process = 1;
    const std::string where = std::string(twistName(twist)) + " (" + describe(settings) + ")";

    // Runs normal blocks through both effects, each block from one fresh seed, and stops at the
    // first difference. It returns the result instead of recording a failure, because a difference
    // after the twist is not a failure for every twist.
    auto both = [&](int blocks) {
        for (int block = 0; block < blocks; ++block) {
            const uint64_t seed = random.next();
            fillInputs(call, seed);
            fillInputs(referenceCall, seed);
            processWith(effect, call, &process);
            processWith(reference, referenceCall, &process);
            context.addBlocks(2);
            if (!sameOutputs(call, referenceCall, settings.taps)) return false;
        }
        return true;
    };

    // Kept for the report further down; the twist is carried out even when the effects already
    // differ.
    const bool before = both(2);
    bool referenceSkips = false;
    bool mustMatch = true;
    const uint64_t seed = random.next();
    switch (twist) {
        // Both control bytes have bit 0 clear. 0xFE has all the other bits set and so shows that
        // they do not cause processing. The reference is not given this block, so the blocks that
        // follow match only if skipping left the state alone.
        case Twist::SkipByControl: {
            const uint8_t control = random.chance(0.5) ? 0x00 : 0xFE;
            fillInputs(call, seed);
            processWith(effect, call, &control);
            checkUntouchedOutputs(context, call, where);
            referenceSkips = true;
            break;
        }
        // A missing control byte and 0xFF must both act like 1, so the reference gets the same
        // inputs with control byte 1 and the outputs are compared at once.
        case Twist::NullControl:
        case Twist::ControlAllBits: {
            const uint8_t all = 0xFF;
            fillInputs(call, seed);
            processWith(effect, call, twist == Twist::NullControl ? nullptr : &all);
            fillInputs(referenceCall, seed);
            processWith(reference, referenceCall, &process);
            context.check(sameOutputs(call, referenceCall, settings.taps),
                          "%s: the block is not processed as with control byte 1", where.c_str());
            break;
        }
        // Without one of its inputs the block must be skipped as a whole: no output written, and
        // no state changed compared with the reference, which does not see it.
        case Twist::NoSource:
        case Twist::NoTarget: {
            fillInputs(call, seed);
            (twist == Twist::NoSource ? call.sourcePresent : call.targetPresent) = false;
            processWith(effect, call, &process);
            // Sets both flags, whichever was cleared, so that the following blocks are complete
            // again.
            call.sourcePresent = call.targetPresent = true;
            checkUntouchedOutputs(context, call, where);
            referenceSkips = true;
            break;
        }
        // A missing output must not keep the filter from processing the block. The reference
        // processes the same inputs with all blocks present, and the comparison afterwards shows
        // whether both arrived at the same state.
        case Twist::NoError:
        case Twist::NoTapsBlock: {
            fillInputs(call, seed);
            (twist == Twist::NoError ? call.errorPresent : call.tapsPresent) = false;
            processWith(effect, call, &process);
            call.errorPresent = call.tapsPresent = true;
            // The memory still exists in the call and carries its marks; it is only withheld from
            // the effect, so a write to it can be seen.
            context.check(twist == Twist::NoError ? call.error.intact() : call.taps.intact(),
                          "%s: the missing block's memory was written", where.c_str());
            fillInputs(referenceCall, seed);
            processWith(reference, referenceCall, &process);
            break;
        }
        // No block is processed here by either effect. The notice alone must not alter the run,
        // whether it names a usual length, twice the run's, zero or a negative one.
        case Twist::LengthNotice: {
            const int32_t lengths[] = {1, 1000, 1024, n * 2, 0, -1};
            effect->onLengthChange(random.pick(lengths), 1);
            break;
        }
        case Twist::OtherRecordLength:
        case Twist::OtherHostBlockLength: {
            int32_t other = n;
            // Draws again until the length differs from the run's, as an equal one would be no
            // twist. About half the draws are powers of two, the others come from the range 1 to
            // 3000.
            while (other == n)
                other = random.chance(0.5) ? (1 << random.between(0, 11)) : random.between(1, 3000);
            const bool viaHost = twist == Twist::OtherHostBlockLength;
            // Only one of the two lengths is odd at a time: the host twist keeps n here and
            // changes host.blockLength below, the record twist passes the other length here and
            // leaves the host at n.
            BlockCall odd(settings.flags, viaHost ? n : other, other);
            fillInputs(odd, seed);
            if (viaHost) effect.host.blockLength = other;
            processWith(effect, odd, &process);
            // Put back before the common blocks below, which need the run's length again.
            if (viaHost) effect.host.blockLength = n;
            // Whether such a block is processed or skipped is left open, hence mustMatch is false
            // and a later difference only leads to a note. Writing past the output blocks is a
            // failure in either case.
            context.check(odd.error.guardIntact() && odd.taps.guardIntact(),
                          "%s (%d samples): Process wrote behind an output block", where.c_str(),
                          other);
            referenceSkips = true;
            mustMatch = false;
            break;
        }
    }
    context.addBlocks(1);
    const bool after = both(3);
    // Reported separately, since a difference that was there before the twist says nothing about
    // the twist.
    context.check(before, "%s: the effect and its reference differ before the twist",
                  where.c_str());
    if (mustMatch) {
        context.check(after, "%s: the following blocks differ from those of an effect that %s",
                      where.c_str(),
                      referenceSkips ? "never saw the block" : "processed it normally");
    } else if (!after) {
        context.note("%s: the block changed the run's state (not left unprocessed)", where.c_str());
    }
    effect->stop();
    reference->stop();
}

// A reset during a run, pending at Stop, and while idle.
void resets(GroupContext& context) {
    // Each run takes one effect through the three situations in turn. A request is carried out by
    // the next block of a run, which outputs zeros; the block after that starts from zero weights,
    // as after Start.
    qbhost::SeededRandom& random = context.random();
    const uint64_t runs = context.scaled(6);
    for (uint64_t run = 0; run < runs; ++run) {
        context.addCase();
        EffectUnderTest effect(context.module());
        if (!context.check(effect.ok(), "LoadEffect returned null")) return;
        RunSettings settings;
        settings.flags = random.pick(qbhost::sampleFormats()).flags;
        settings.length = 1 << random.between(0, 9);
        settings.mu = 0.3;
        settings.delay = random.between(0, 2);
        settings.taps = true;
        const std::string where = describe(settings);
        // The byte passed with a reset request is random, so a reset that depended on its value
        // would fail in some runs.
        const uint8_t ignored = static_cast<uint8_t>(random.below(256));

        effect.setStream(settings.flags, settings.length);
        effect->setParameter(PARAM_RESET, &ignored);  // idle: nothing happens
        startRun(effect, settings);
        BlockCall call(settings.flags, settings.length, settings.length);
        processSignal(effect, call, SignalKind::Noise, random);
        // Had the idle request been kept, this first block would come out as zeros instead of
        // repeating the target.
        context.check(errorEqualsTarget(call), "%s: a reset requested while idle reached the run",
                      where.c_str());
        // Together with the block before, these outlast a delay of up to two blocks, so the filter
        // has adapted and the reset has weights to clear. Without them the checks below could pass
        // on an untouched filter.
        for (int block = 0; block < 4; ++block)
            processSignal(effect, call, SignalKind::Noise, random);
        effect->setParameter(PARAM_RESET, &ignored);
        processSignal(effect, call, SignalKind::Noise, random);
        // Both outputs are checked: zeros in the error block alone would not show that the taps
        // were cleared.
        context.check(errorIsZero(call) && tapsAreZero(call),
                      "%s: the block after a reset request does not output zeros", where.c_str());
        processSignal(effect, call, SignalKind::Noise, random);
        context.check(errorEqualsTarget(call),
                      "%s: the block after a reset does not start from zero weights",
                      where.c_str());
        // A reset left pending at Stop is carried out by the next run's first block.
        effect->setParameter(PARAM_RESET, &ignored);
        effect->stop();
        startRun(effect, settings);
        processSignal(effect, call, SignalKind::Noise, random);
        context.check(errorIsZero(call), "%s: a reset pending at Stop was lost", where.c_str());
        effect->stop();
        context.addBlocks(9);
    }
}

}  // namespace

// The parts draw from one seeded source in this order, so adding or removing draws in an earlier
// part changes the cases of the later ones for the same seed.
void runRunProtocolGroup(GroupContext& context) {
    outsideRuns(context);
    unusableLengths(context);
    startStopCycles(context);
    const Twist twists[] = {Twist::SkipByControl,     Twist::NullControl,
                            Twist::ControlAllBits,    Twist::NoSource,
                            Twist::NoTarget,          Twist::NoError,
                            Twist::NoTapsBlock,       Twist::LengthNotice,
                            Twist::OtherRecordLength, Twist::OtherHostBlockLength};
    qbhost::SeededRandom& random = context.random();
    // At strictness 5 this gives 3 rounds of the ten twists, 30 twisted runs; at strictness 1 the
    // count would be 0 and is raised to one round.
    const uint64_t rounds = context.scaled(3);
    for (uint64_t round = 0; round < rounds; ++round) {
        for (Twist twist : twists) {
            RunSettings settings;
            // A play buffer takes its length from the host, a vector from the record.
            if (twist == Twist::OtherHostBlockLength) {
                settings.flags = FMT_PLAY_BUFFER;
            } else if (twist == Twist::OtherRecordLength) {
                // Dropping the first entry relies on the play buffer being listed first among the
                // sample formats.
                settings.flags = random.pick(qbhost::sampleFormats().subspan(1)).flags;
            } else {
                settings.flags = random.pick(qbhost::sampleFormats()).flags;
            }
            settings.length = 1 << random.between(0, 9);
            settings.mu = random.uniform(0.01, 0.9);
            // Kept short, so that the filter is adapting around the twist and changed weights can
            // show in the blocks that follow.
            settings.delay = random.between(0, 1);
            settings.taps = random.chance(0.7);
            twistedRun(context, twist, settings);
        }
    }
    resets(context);
}

}  // namespace qbvalidate
