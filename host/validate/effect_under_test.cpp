#include "host/validate/effect_under_test.h"

#include <memory>

#include "host/validate/allocation_counter.h"

namespace qbvalidate {

EffectUnderTest::EffectUnderTest(const qbhost::Module& module) {
    host.logging = false;
    client = qbhost::EffectClient::create(module, host);
    if (client) client->registerParameters();
}

void EffectUnderTest::setStream(int32_t flags, int32_t length) {
    host.setStream(flags, length, (flags & FMT_PLAY_BUFFER) != 0 ? 1 : 0);
    host.blockLength = length;
}

void EffectUnderTest::prepareRun(int32_t flags, int32_t length, double mu, int32_t delay,
                                 bool taps) {
    setStream(flags, length);
    client->setMu(mu);
    client->setDelay(delay);
    client->setTapsOutput(taps);
}

BlockCall::BlockCall(int32_t flags, int32_t recordLength_, int32_t blockLength)
    : source(flags, blockLength),
      target(flags, blockLength),
      error(flags, blockLength, kOutputGuardBytes),
      taps(FMT_VECTOR | FMT_DOUBLE64, blockLength, kOutputGuardBytes),
      recordFlags(flags),
      recordLength(recordLength_) {}

int32_t BlockCall::process(const qbhost::EffectClient& effect, int32_t outputCount,
                           const uint8_t* control) {
    StreamFormat records[4] = {};
    for (int i = 0; i < 3; ++i) {
        records[i].flags = recordFlags;
        records[i].length = recordLength;
        records[i].secondLength = recordLength;
        records[i].streamFlag = (recordFlags & FMT_PLAY_BUFFER) != 0 ? 1 : 0;
    }
    records[3].flags = FMT_VECTOR | FMT_DOUBLE64;
    records[3].length = recordLength;
    records[3].secondLength = recordLength;
    records[0].data = sourcePresent ? source.data() : nullptr;
    records[1].data = targetPresent ? target.data() : nullptr;
    records[2].data = errorPresent ? error.data() : nullptr;
    records[3].data = tapsPresent ? taps.data() : nullptr;

    // Exactly as many pin pointers as the host has pins.
    const size_t outputs = outputCount >= 2 ? 2 : 1;
    std::unique_ptr<StreamFormat*[]> inputPins(new StreamFormat* [2] { &records[0], &records[1] });
    std::unique_ptr<StreamFormat*[]> outputPins(new StreamFormat*[outputs]);
    outputPins[0] = &records[2];
    if (outputs == 2) outputPins[1] = &records[3];
    const AllocationTally before = allocationTally();
    const int32_t result = effect.process(inputPins.get(), outputPins.get(), control);
    const AllocationTally after = allocationTally();
    lastAllocations = after.allocations - before.allocations;
    lastReleases = after.releases - before.releases;
    return result;
}

void BlockCall::markOutputs() {
    error.mark(outputMark);
    taps.mark(outputMark);
}

}  // namespace qbvalidate
