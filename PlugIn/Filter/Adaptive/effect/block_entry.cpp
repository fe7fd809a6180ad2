#include "block_entry.h"

#include <limits>

#include "../dsp/power_of_two.h"
#include "plugin.h"

namespace {

// The largest block length whose 2N fits an int32.
constexpr int64_t kMaxBlockLength = std::numeric_limits<int32_t>::max() / 2;

}  // namespace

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

void* outputBlock(StreamFormat* const* outputs, int index) {
    if (outputs == nullptr || outputs[index] == nullptr) return nullptr;
    return outputs[index]->data;
}
