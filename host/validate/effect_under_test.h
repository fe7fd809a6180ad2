#pragma once

#include <cstdint>
#include <memory>

#include "host/lib/effect_client.h"
#include "host/lib/host_model.h"
#include "host/lib/module_loader.h"
#include "host/validate/sample_buffer.h"

namespace qbvalidate {

// One effect with its own host model, set up as a host does before it streams: parameters
// registered, the host's log off (long runs), the stream format chosen.
class EffectUnderTest {
  public:
    explicit EffectUnderTest(const qbhost::Module& module);
    EffectUnderTest(const EffectUnderTest&) = delete;
    EffectUnderTest& operator=(const EffectUnderTest&) = delete;

    bool ok() const { return client != nullptr; }
    const qbhost::EffectClient& operator*() const { return *client; }
    const qbhost::EffectClient* operator->() const { return client.get(); }

    // The host's current stream (request 8) and block length (request 11).
    void setStream(int32_t flags, int32_t length);
    // The settings a run takes at Start: the step size and the delay through their panel
    // fields (parameters 0 and 4), the taps output through parameter 1.
    void prepareRun(int32_t flags, int32_t length, double mu, int32_t delay, bool taps);

    qbhost::HostModel host;
    std::unique_ptr<qbhost::EffectClient> client;
};

// The records and blocks of one Process call, allocated as a host would: exactly as many pin
// pointers as the host has pins, input blocks of exactly the record's length, output blocks
// with a guard behind them.
class BlockCall {
  public:
    // flags and length of the records; blockLength is how many samples each block holds.
    BlockCall(int32_t flags, int32_t recordLength, int32_t blockLength);

    SampleBuffer source;
    SampleBuffer target;
    SampleBuffer error;
    SampleBuffer taps;  // always f64

    // What the records carry (all true: every block present).
    bool sourcePresent = true;
    bool targetPresent = true;
    bool errorPresent = true;
    bool tapsPresent = true;
    int32_t recordFlags;
    int32_t recordLength;

    // Calls Process with outputCount output pins (1 or 2) and the control byte (null: none).
    int32_t process(const qbhost::EffectClient& effect, int32_t outputCount,
                    const uint8_t* control);
    // Heap operations counted inside the last Process call (allocations, releases).
    uint64_t lastAllocations = 0;
    uint64_t lastReleases = 0;

    // Marks both outputs so that a later look tells whether Process wrote them. A call that is
    // another's twin (an effect fed the same blocks) takes the second mark.
    void markOutputs();
    Mark outputMark = Mark::First;
};

inline constexpr size_t kOutputGuardBytes = 64;

}  // namespace qbvalidate
