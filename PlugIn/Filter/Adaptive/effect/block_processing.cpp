#include "block_entry.h"
#include "plugin.h"
#include "plugin_ops.h"
#include "sample_conversion.h"

// The host's block through the filter: its samples as doubles in, the filter's error (and
// taps) back in the host's types. Every buffer is the run's; nothing is allocated here.

namespace plugin_ops {

int32_t QB_STDCALL process(LEEffect* self, StreamFormat** inputs, StreamFormat** outputs,
                           const uint8_t* control) {
    PlugIn& p = *PlugIn::from(self);
    const std::optional<AdmittedBlock> block = admitBlock(p, inputs, control);
    if (!block) return 1;
    const int32_t n = block->length;
    BlockStaging& staging = p.staging;

    readSamples(block->type, block->reference, n, staging.reference());
    readSamples(block->type, block->desired, n, staging.desired());
    p.filter.setStepSize(p.settings.stepSize.load(std::memory_order_relaxed));
    p.filter.process(staging.reference(), staging.desired(), staging.error(), nullptr);

    // The taps after this block's update; the error came from the weights before it. The taps
    // pin is looked at only while the taps output is on, and only when the host says it has a
    // second output pin: a loaded state can turn the taps on without the pin being added, and
    // the host's array of output records then holds one entry.
    if (p.settings.tapsOutput.load(std::memory_order_relaxed) == 1 &&
        self->ops->getOutputCount(self) >= 2) {
        if (void* taps = outputBlock(outputs, 1)) writeDoubles(p.filter.taps(), n, taps);
    }
    if (void* error = outputBlock(outputs, 0)) writeSamples(block->type, staging.error(), n, error);
    return 1;
}

}  // namespace plugin_ops
