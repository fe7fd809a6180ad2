#pragma once

#include <cstdint>
#include <optional>

#include "../boundary/exchange_records.h"
#include "sample_conversion.h"

struct PlugIn;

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
std::optional<AdmittedBlock> admitBlock(PlugIn& plugIn, StreamFormat* const* inputs,
                                        const uint8_t* control);

// Output pin `index`'s data block, or null when the pin has none.
void* outputBlock(StreamFormat* const* outputs, int index);
