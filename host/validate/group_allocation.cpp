// Nothing allocated or released inside Process after the first block of a run, and finite
// outputs for finite input with the step size anywhere inside its range.
#include <string>

#include "host/validate/allocation_counter.h"
#include "host/validate/expected_limits.h"
#include "host/validate/run_helpers.h"
#include "host/validate/validation_groups.h"

namespace qbvalidate {

void runAllocationGroup(GroupContext& context) {
    qbhost::SeededRandom& random = context.random();
    bool counting = watchModuleAllocations(context.module());
    if (counting) {
        // The count must see the module at all: creating an effect allocates it.
        const AllocationTally before = allocationTally();
        { EffectUnderTest probe(context.module()); }
        const AllocationTally after = allocationTally();
        counting = after.allocations > before.allocations && after.releases > before.releases;
        context.note("creating and destroying one effect: %llu allocations, %llu releases counted",
                     static_cast<unsigned long long>(after.allocations - before.allocations),
                     static_cast<unsigned long long>(after.releases - before.releases));
    }
    if (!counting) context.note("heap operations inside Process are not counted for this module");
    const int32_t lengths[] = {1, 2, 64, 1024, 2048, 4096, 16384};
    uint64_t firstBlockAllocations = 0;
    uint64_t laterAllocations = 0;
    uint64_t laterReleases = 0;
    uint64_t laterBlocks = 0;
    const uint64_t repeats = context.scaled(2);
    for (uint64_t repeat = 0; repeat < repeats; ++repeat) {
        for (const qbhost::SampleFormat& type : qbhost::sampleFormats()) {
            for (int32_t length : lengths) {
                context.addCase();
                EffectUnderTest effect(context.module());
                if (!context.check(effect.ok(), "LoadEffect returned null")) return;
                RunSettings settings;
                settings.flags = type.flags;
                settings.length = length;
                const double extremes[] = {0.0, kExpectedStepAboveRange, kExpectedStepMaximum,
                                           kExpectedStepBelowRange};
                settings.mu = random.chance(0.3) ? random.pick(extremes)
                                                 : random.uniform(0.0, kExpectedStepAboveRange);
                settings.delay = random.between(0, kExpectedDelayMaximum);
                settings.taps = random.chance(0.5);
                startRun(effect, settings);
                BlockCall call(settings.flags, length, length);
                const uint64_t blocks = length >= 4096 ? 6 : 48;
                for (uint64_t block = 0; block < blocks; ++block) {
                    // Changes between blocks are not inside Process; they still may not make a
                    // later block allocate.
                    if (block > 0 && random.chance(0.2)) {
                        effect->setMu(random.uniform(0.0, kExpectedStepAboveRange));
                    }
                    if (block > 0 && random.chance(0.05)) {
                        const uint8_t reset = 1;
                        effect->setParameter(PARAM_RESET, &reset);
                    }
                    const SignalKind kind = kSignalKinds[random.below(4)];
                    processSignal(effect, call, kind, random);
                    context.addBlocks(1);
                    const std::string where = describe(settings) + ", block " +
                                              std::to_string(block + 1) + " (" + signalName(kind) +
                                              ")";
                    checkProcessedOutputs(context, effect, call, where);
                    if (!counting) continue;
                    if (block == 0) {
                        firstBlockAllocations += call.lastAllocations;
                        continue;
                    }
                    ++laterBlocks;
                    laterAllocations += call.lastAllocations;
                    laterReleases += call.lastReleases;
                    context.check(call.lastAllocations == 0 && call.lastReleases == 0,
                                  "%s: Process allocated %llu and released %llu times",
                                  where.c_str(),
                                  static_cast<unsigned long long>(call.lastAllocations),
                                  static_cast<unsigned long long>(call.lastReleases));
                }
                effect->stop();
            }
        }
    }
    if (counting) {
        context.note(
            "%llu heap operations in first blocks; %llu allocations and %llu releases in "
            "%llu later blocks",
            static_cast<unsigned long long>(firstBlockAllocations),
            static_cast<unsigned long long>(laterAllocations),
            static_cast<unsigned long long>(laterReleases),
            static_cast<unsigned long long>(laterBlocks));
    }
}

}  // namespace qbvalidate
