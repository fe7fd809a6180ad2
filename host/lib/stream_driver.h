#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/lib/effect_client.h"
#include "host/lib/host_model.h"
#include "host/lib/module_loader.h"
#include "host/lib/sample_format.h"

namespace qbhost {

// What a host sets up before it streams through an effect.
struct StreamSettings {
    int32_t flags = FMT_PLAY_BUFFER;  // both inputs and the error pin
    int32_t blockLength = 1024;
    std::optional<std::vector<uint8_t>> state;  // a saved state, loaded before the settings below
    std::optional<double> mu;
    std::optional<bool> tapsOutput;
    std::optional<int32_t> delay;
};

// One effect streamed as a host does it: RegisterParameters, the saved state, the parameters
// through SetParameter, Start, one Process per block and Stop. Processing a block makes no
// request that the host logs and allocates nothing.
//
// Every error block is marked before Process and looked at afterwards, so that a block the
// effect left unprocessed (a Start that could not allocate) is never taken for output. Floating
// types are marked with a signalling NaN, which no arithmetic produces. Integer types have no
// value an output cannot take, so a twin effect with the same settings is fed the same blocks
// with another mark: a block counts as unprocessed only when both marks survive.
class StreamDriver {
  public:
    // Null and a one-line reason in *error when the module makes no effect or the settings
    // cannot be streamed.
    static std::unique_ptr<StreamDriver> create(const Module& module,
                                                const StreamSettings& settings, std::string* error);
    ~StreamDriver();  // stops a run still active
    StreamDriver(const StreamDriver&) = delete;
    StreamDriver& operator=(const StreamDriver&) = delete;

    void start();
    void stop();
    // One block of blockLength samples of the stream's type in each of the three blocks.
    // False when the effect left the error block unprocessed.
    bool process(const void* source, const void* target, void* error);
    // Time spent inside the effect's Process (the twin's excluded).
    std::chrono::steady_clock::duration processingTime() const { return processing_; }
    bool hasTwin() const { return twin_ != nullptr; }

    int32_t blockLength() const { return blockLength_; }
    int32_t flags() const { return flags_; }
    // The taps after the last block, when the effect has its impulse-response pin.
    const std::vector<double>& taps() const { return taps_; }
    bool hasTapsPin() const { return host_.outputCount >= 2; }
    // The bytes SaveState hands to the host.
    std::vector<uint8_t> saveState();

    HostModel& host() { return host_; }
    const EffectClient& effect() const { return *effect_; }

  private:
    // The second effect of an integer stream, with its own host and blocks.
    struct Twin {
        HostModel host;
        std::unique_ptr<EffectClient> effect;
        BlockPins pins;
        std::vector<uint8_t> error;
        std::vector<double> taps;
    };
    StreamDriver() = default;
    static std::unique_ptr<EffectClient> setUp(const Module& module, HostModel& host,
                                               const StreamSettings& settings);
    HostModel host_;
    std::unique_ptr<EffectClient> effect_;
    std::unique_ptr<Twin> twin_;
    std::chrono::steady_clock::duration processing_{};
    BlockPins pins_;
    std::vector<double> taps_;
    int32_t flags_ = 0;
    int32_t blockLength_ = 0;
    bool running_ = false;
};

}  // namespace qbhost
