// The run and its blocks: Start and Stop, the host's blocks through the filter, and a new
// play-buffer length while the effect exists. Every buffer a block uses is the run's, allocated
// by Start; nothing is allocated while a block is processed.
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#include "boundary/parameter_index.h"
#include "dsp/power_of_two.h"
#include "effect/plugin.h"
#include "effect/plugin_ops.h"
#include "effect/sample_conversion.h"
#include "engine/filter_limits.h"

namespace {

// Tells the host whether "Delay Adapt." can be changed: fixed while a run lasts.
void announceDelayEnabled(LEEffect* self, bool enabled) {
    ParamState state;
    std::memset(&state, 0, sizeof state);
    state.enabled = enabled ? 1 : 0;
    state.index = PARAM_DELAY;
    hostRequest(self, HOST_SET_PARAMETER_STATE, 2, &state);
}

// The block length of the current input stream: the record's length, or the host's block
// length for a play buffer.
int64_t streamBlockLength(LEEffect* self) {
    StreamFormat format;
    std::memset(&format, 0, sizeof format);
    hostRequest(self, HOST_GET_STREAM_FORMAT, 0, &format);
    if ((format.flags & FMT_PLAY_BUFFER) != 0) {
        return hostRequest(self, HOST_GET_BLOCK_LENGTH, 0, 1);
    }
    return format.length;
}

// The largest block length whose 2N fits an int32.
constexpr int64_t kMaxBlockLength = std::numeric_limits<int32_t>::max() / 2;

// A block that may be processed: N samples of one type on every pin.
struct AdmittedBlock {
    int32_t length;
    SampleType type;
    const void* reference;
    const void* desired;
};

// The tests a block passes before anything of the run changes, in this order: the control
// byte's bit 0 (when given), data on both inputs, the block length (the host's, for a play
// buffer) and the power-of-two test on 2N. Then the run must hold its arrays for exactly 2N
// points, and the flags must name one sample type. Nothing when the block is to be left alone.
std::optional<AdmittedBlock> admitBlock(PlugIn& p, StreamFormat* const* inputs,
                                        const uint8_t* control) {
    if (control != nullptr && (*control & 1u) == 0) return std::nullopt;

    const StreamFormat* source = inputs != nullptr ? inputs[0] : nullptr;
    const StreamFormat* target = inputs != nullptr ? inputs[1] : nullptr;
    if (source == nullptr || target == nullptr || source->data == nullptr ||
        target->data == nullptr) {
        return std::nullopt;
    }

    const int32_t flags = source->flags;
    const int64_t n = (flags & FMT_PLAY_BUFFER) != 0 ? hostRequest(&p, HOST_GET_BLOCK_LENGTH, 0, 1)
                                                     : source->length;
    if (n <= 0 || n > kMaxBlockLength) return std::nullopt;
    const int64_t fftLength = 2 * n;
    if (!testPowerOfTwo(fftLength).passes) return std::nullopt;

    // Outside a run, after a start that could not allocate, or with another length than the
    // run's, the arrays do not fit the block.
    if (p.running != 1 || !p.filter.started() || n != p.filter.blockLength()) return std::nullopt;

    const SampleType type = sampleTypeOf(flags);
    if (type == SampleType::None) return std::nullopt;

    return AdmittedBlock{static_cast<int32_t>(n), type, source->data, target->data};
}

// Output pin `index`'s data block, or null when the pin has none.
void* outputBlock(StreamFormat* const* outputs, int index) {
    if (outputs == nullptr || outputs[index] == nullptr) return nullptr;
    return outputs[index]->data;
}

// Whether two blocks of n doubles share a byte (false when either is null).
bool overlaps(const void* a, const void* b, int32_t n) {
    if (a == nullptr || b == nullptr) return false;
    const auto first = reinterpret_cast<uintptr_t>(a);
    const auto second = reinterpret_cast<uintptr_t>(b);
    const uintptr_t bytes = static_cast<uintptr_t>(n) * sizeof(double);
    return first < second ? second - first < bytes : first - second < bytes;
}

constexpr int32_t SELECTOR_STREAM_LENGTH = 1;
constexpr int32_t OUTPUT_PIN_TAPS = 1;

}  // namespace

namespace plugin_ops {

void QB_STDCALL start(LEEffect* self) {
    PlugIn& p = *PlugIn::from(self);
    p.panel.EnableDelayField(false);
    announceDelayEnabled(self, false);

    // What the panel's fields hold, committed or not.
    const int32_t delay = p.settings.fieldDelay.load(std::memory_order_relaxed);
    p.running = 1;
    const double mu = p.settings.fieldStepSize.load(std::memory_order_relaxed);
    p.settings.stepSize.store(mu, std::memory_order_relaxed);

    // N kept only where its 2N fits; a length that does not leaves the run without arrays.
    const int64_t blockLength = streamBlockLength(self);
    static_assert(filter_limits::kMaxBlockLength == AdaptiveFilter::kMaxBlockLength);
    const int32_t n = blockLength > 0 && blockLength <= filter_limits::kMaxBlockLength
                          ? static_cast<int32_t>(blockLength)
                          : 0;

    // A second Start without Stop releases what the first one holds. Without its arrays the
    // run still exists, and every block is left unprocessed.
    p.staging.release();
    if (p.filter.start(n, mu, delay) && !p.staging.allocate(n)) p.filter.stop();
}

void QB_STDCALL stop(LEEffect* self) {
    PlugIn& p = *PlugIn::from(self);
    p.running = 0;
    p.filter.stop();
    p.staging.release();
    p.panel.EnableDelayField(true);
    announceDelayEnabled(self, true);
}

// The host's block through the filter: its samples as doubles in, the filter's error (and
// taps) back in the host's types. Every buffer is the run's; nothing is allocated here.
int32_t QB_STDCALL process(LEEffect* self, StreamFormat** inputs, StreamFormat** outputs,
                           const uint8_t* control) {
    PlugIn& p = *PlugIn::from(self);
    const std::optional<AdmittedBlock> block = admitBlock(p, inputs, control);
    if (!block) return 1;
    const int32_t n = block->length;
    BlockStaging& staging = p.staging;

    // The taps after this block's update; the error came from the weights before it. The taps
    // pin is looked at only while the taps output is on, and only when the host says it has a
    // second output pin: a loaded state can turn the taps on without the pin being added, and
    // the host's array of output records then holds one entry.
    void* const tapsBlock = p.settings.tapsOutput.load(std::memory_order_relaxed) == 1 &&
                                    self->ops->getOutputCount(self) >= 2
                                ? outputBlock(outputs, 1)
                                : nullptr;
    void* const errorBlock = outputBlock(outputs, 0);

    // Blocks of f64 go to the filter as they are, which takes in both inputs before it writes
    // the error (so an output block may be an input block); every other block through the run's
    // doubles. An error block that the taps would overlap takes the error last, as a copy.
    const double* reference = doublesOf(block->type, block->reference);
    if (reference == nullptr) {
        readSamples(block->type, block->reference, n, staging.reference());
        reference = staging.reference();
    }
    const double* desired = doublesOf(block->type, block->desired);
    if (desired == nullptr) {
        readSamples(block->type, block->desired, n, staging.desired());
        desired = staging.desired();
    }
    double* error = errorBlock != nullptr && !overlaps(errorBlock, tapsBlock, n)
                        ? doublesOf(block->type, errorBlock)
                        : nullptr;
    p.filter.setStepSize(p.settings.stepSize.load(std::memory_order_relaxed));
    p.filter.process(reference, desired, error != nullptr ? error : staging.error(), nullptr);

    if (tapsBlock != nullptr) writeDoubles(p.filter.taps(), n, tapsBlock);
    if (errorBlock != nullptr && error == nullptr) {
        writeSamples(block->type, staging.error(), n, errorBlock);
    }
    return 1;
}

// A new play-buffer length: the panel shows its order and the host learns the taps pin again.
// The run keeps the block length it started with.
void QB_STDCALL onLengthChange(LEEffect* self, int32_t length, int32_t selector) {
    if (selector != SELECTOR_STREAM_LENGTH) return;
    PlugIn& p = *PlugIn::from(self);

    StreamFormat format;
    std::memset(&format, 0, sizeof format);
    hostRequest(self, HOST_GET_STREAM_FORMAT, 0, &format);
    if ((format.flags & FMT_PLAY_BUFFER) == 0 || length <= 0) return;

    p.panel.ShowLengthOrder(length);

    if (p.settings.tapsOutput.load(std::memory_order_relaxed) == 1) {
        PinFormat taps = impulseResponsePinFormat(format.length);
        hostRequest(self, HOST_SET_OUTPUT_FORMAT, OUTPUT_PIN_TAPS, &taps);
    }
    hostRequest(self, HOST_PARAMETER_CHANGED, PARAM_LENGTH, intptr_t{0});
}

}  // namespace plugin_ops
