#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "boundary/calling_convention.h"

// Records that cross the boundary between the host and an effect. The host fixes their layout
// for its 32-bit process; on 64-bit builds the field order is the same, pointers are 64 bits and
// alignment is natural.

// Format bits of StreamFormat::flags.
inline constexpr int32_t FMT_VECTOR = 0x1;
inline constexpr int32_t FMT_PLAY_BUFFER = 0x2;
inline constexpr int32_t FMT_INT32 = 0x4;
inline constexpr int32_t FMT_INT16 = 0x8;
inline constexpr int32_t FMT_INT8 = 0x10;
inline constexpr int32_t FMT_FLOAT32 = 0x20;
inline constexpr int32_t FMT_DOUBLE64 = 0x40;
inline constexpr int32_t FMT_KEEP_LENGTH = 0x100;

inline constexpr int32_t FMT_PIN_KIND_MASK = FMT_VECTOR | FMT_PLAY_BUFFER;
inline constexpr int32_t FMT_PANEL_SAMPLE_TYPE_MASK =
    FMT_INT32 | FMT_INT16 | FMT_FLOAT32 | FMT_DOUBLE64;

// The format of a stream at a pin; also the pin records handed to Process.
struct StreamFormat {
    void* data;  // the pin's block of samples (pin records of Process only)
    int32_t flags;
    uint8_t streamFlag;
    uint8_t unused9[3];
    int32_t length;
    int32_t secondLength;
    uint8_t unused20[40];
};

// A format the effect reports or asks for: the StreamFormat layout.
using PinFormat = StreamFormat;

// The impulse-response pin's format: a vector of f64 of the given length, every other byte zero.
inline PinFormat impulseResponsePinFormat(int32_t length) {
    PinFormat format;
    std::memset(&format, 0, sizeof format);
    format.flags = FMT_VECTOR | FMT_DOUBLE64;
    format.streamFlag = 0;
    format.length = length;
    format.secondLength = length;
    return format;
}

// Parameter value type codes.
inline constexpr int32_t PARAM_TYPE_INT32 = 4;
inline constexpr int32_t PARAM_TYPE_F64 = 7;
inline constexpr int32_t PARAM_TYPE_TEXT = 8;
inline constexpr int32_t PARAM_TYPE_BYTE = 9;
inline constexpr int32_t PARAM_TYPE_STREAM_FORMAT = 10;

inline constexpr int PARAM_NAME_BYTES = 280;
inline constexpr int PARAM_TEXT_VALUE_BYTES = 512;

// Describes one parameter for host request 27; the same layout changes a parameter's state
// (ParamState) with host request 30.
struct ParamDescriptor {
    char name[PARAM_NAME_BYTES];
    uint8_t enabled;
    uint8_t unused281[3];
    int32_t valueType;
    int32_t valueSize;
    int32_t index;
    void* extension;
};

using ParamState = ParamDescriptor;

// Extension records of a ParamDescriptor; each starts with its kind and its size in bytes.
inline constexpr int32_t PARAM_EXT_RANGE = 1;
inline constexpr int32_t PARAM_EXT_COMMAND = 3;
inline constexpr int32_t PARAM_EXT_LABELS = 4;

struct ParamRange {
    int32_t kind;
    int32_t size;
    uint8_t rangeFlag;
    uint8_t unused9[7];
    double maximum;
    double minimum;
};

struct ParamCommand {
    int32_t kind;
    int32_t size;
    char label[PARAM_NAME_BYTES];
    int32_t commandValue;
    int32_t unused292;
};

struct ParamLabels {
    int32_t kind;
    int32_t size;
    char firstLabel[PARAM_NAME_BYTES];
    char secondLabel[PARAM_NAME_BYTES];
    int32_t unused568;
};

// What GetInfoEffect writes for the host; the caller supplies at least 20 bytes.
struct EffectInfo {
    int32_t inputCount;
    int32_t outputCount;
    int32_t unwritten[2];
    int32_t infoFlag;
};

// The sizes that the host's protocol states (and that a 32-bit build has).
inline constexpr int32_t STREAM_FORMAT_WIRE_BYTES = 60;
inline constexpr int32_t PARAM_DESCRIPTOR_WIRE_BYTES = 300;

#if QB_TARGET_IS_HOST_ABI
static_assert(sizeof(StreamFormat) == 60);
static_assert(offsetof(StreamFormat, data) == 0);
static_assert(offsetof(StreamFormat, flags) == 4);
static_assert(offsetof(StreamFormat, streamFlag) == 8);
static_assert(offsetof(StreamFormat, length) == 12);
static_assert(offsetof(StreamFormat, secondLength) == 16);
static_assert(offsetof(StreamFormat, unused20) == 20);

static_assert(sizeof(ParamDescriptor) == 300);
static_assert(offsetof(ParamDescriptor, name) == 0);
static_assert(offsetof(ParamDescriptor, enabled) == 280);
static_assert(offsetof(ParamDescriptor, valueType) == 284);
static_assert(offsetof(ParamDescriptor, valueSize) == 288);
static_assert(offsetof(ParamDescriptor, index) == 292);
static_assert(offsetof(ParamDescriptor, extension) == 296);

static_assert(sizeof(EffectInfo) == 20);
static_assert(offsetof(EffectInfo, outputCount) == 4);
static_assert(offsetof(EffectInfo, infoFlag) == 16);
#endif

// The extension records hold no pointer, so their layout is the same on every target.
static_assert(sizeof(ParamRange) == 32);
static_assert(offsetof(ParamRange, rangeFlag) == 8);
static_assert(offsetof(ParamRange, maximum) == 16);
static_assert(offsetof(ParamRange, minimum) == 24);
static_assert(sizeof(ParamCommand) == 296);
static_assert(offsetof(ParamCommand, label) == 8);
static_assert(offsetof(ParamCommand, commandValue) == 288);
static_assert(sizeof(ParamLabels) == 572);
static_assert(offsetof(ParamLabels, firstLabel) == 8);
static_assert(offsetof(ParamLabels, secondLabel) == 288);
static_assert(offsetof(ParamLabels, unused568) == 568);
