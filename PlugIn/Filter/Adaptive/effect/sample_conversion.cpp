/*
 * Converts blocks of samples between the stream's element types and doubles. The stream's flags
 * are first reduced to one SampleType, which then selects the element type for reading and for
 * writing; None leaves the destination as it was in both directions. Values keep their numeric
 * scale and are not normalised. Blocks that already hold aligned doubles can bypass the copies
 * through doublesOf.
 */
#include "effect/sample_conversion.h"

#include <cstring>
#include <limits>

#include "boundary/exchange_records.h"

SampleType sampleTypeOf(int32_t flags) {
    switch (flags &
            (FMT_PLAY_BUFFER | FMT_INT8 | FMT_INT16 | FMT_INT32 | FMT_FLOAT32 | FMT_DOUBLE64)) {
        case FMT_PLAY_BUFFER:
            return SampleType::PlayBuffer;
        case FMT_INT8:
            return SampleType::Int8;
        case FMT_INT16:
            return SampleType::Int16;
        case FMT_INT32:
            return SampleType::Int32;
        case FMT_FLOAT32:
            return SampleType::Float32;
        case FMT_DOUBLE64:
            return SampleType::Double64;
        default:
            return SampleType::None;
    }
}

int32_t errorToInt32(double value) {
    // Every double strictly between these bounds truncates to a representable int32.
    constexpr double kAboveMax = 2147483648.0;
    // One below INT32_MIN, exact in a double: -2147483648.5 lies above it and truncates to
    // INT32_MIN without saturating.
    constexpr double kBelowMin = -2147483649.0;
    // NaN compares false with both bounds, so without this test it would reach the cast, whose
    // result is then undefined.
    if (value != value) return 0;
    if (value >= kAboveMax) return std::numeric_limits<int32_t>::max();
    if (value <= kBelowMin) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

namespace {

template <typename Element>
void readAs(const void* block, int32_t n, double* dst) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (int32_t k = 0; k < n; ++k) {
        Element element;
        std::memcpy(&element, bytes + static_cast<size_t>(k) * sizeof(Element), sizeof(Element));
        dst[k] = static_cast<double>(element);
    }
}

template <typename Element, typename Convert>
void writeAs(const double* src, int32_t n, void* block, Convert convert) {
    auto* bytes = static_cast<unsigned char*>(block);
    for (int32_t k = 0; k < n; ++k) {
        const Element element = convert(src[k]);
        std::memcpy(bytes + static_cast<size_t>(k) * sizeof(Element), &element, sizeof(Element));
    }
}

// The low-order bits of the truncated value, in two's complement (a defined narrowing).
template <typename Narrow>
Narrow lowBits(double value) {
    // Narrow types wrap instead of saturating: for int16_t, 70000.9 truncates to 70000 and becomes
    // 4464 (70000 - 65536). Beyond the int32 range the saturated value is what gets cut, so 1e12
    // gives -1 and -1e12 gives 0.
    return static_cast<Narrow>(errorToInt32(value));
}

}  // namespace

void readSamples(SampleType type, const void* block, int32_t n, double* dst) {
    switch (type) {
        case SampleType::PlayBuffer:
        case SampleType::Double64:
            readAs<double>(block, n, dst);
            break;
        case SampleType::Int8:
            readAs<int8_t>(block, n, dst);
            break;
        case SampleType::Int16:
            readAs<int16_t>(block, n, dst);
            break;
        case SampleType::Int32:
            readAs<int32_t>(block, n, dst);
            break;
        case SampleType::Float32:
            readAs<float>(block, n, dst);
            break;
        case SampleType::None:
            break;
    }
}

void writeSamples(SampleType type, const double* src, int32_t n, void* block) {
    switch (type) {
        case SampleType::PlayBuffer:
        case SampleType::Double64:
            writeDoubles(src, n, block);
            break;
        case SampleType::Int8:
            writeAs<int8_t>(src, n, block, lowBits<int8_t>);
            break;
        case SampleType::Int16:
            writeAs<int16_t>(src, n, block, lowBits<int16_t>);
            break;
        case SampleType::Int32:
            // At full width there are no bits to drop, so large values stay saturated here.
            writeAs<int32_t>(src, n, block, errorToInt32);
            break;
        case SampleType::Float32:
            writeAs<float>(src, n, block, [](double value) { return static_cast<float>(value); });
            break;
        case SampleType::None:
            break;
    }
}

const double* doublesOf(SampleType type, const void* block) {
    const bool doubles = type == SampleType::PlayBuffer || type == SampleType::Double64;
    // A null block passes the alignment test and comes back as null too.
    if (!doubles || reinterpret_cast<uintptr_t>(block) % alignof(double) != 0) return nullptr;
    return static_cast<const double*>(block);
}

double* doublesOf(SampleType type, void* block) {
    // The cast to const void* selects the const overload; without it this function would call
    // itself endlessly. Removing const again is valid because the block arrived as non-const.
    return const_cast<double*>(doublesOf(type, static_cast<const void*>(block)));
}

void writeDoubles(const double* src, int32_t n, void* block) {
    writeAs<double>(src, n, block, [](double value) { return value; });
}
