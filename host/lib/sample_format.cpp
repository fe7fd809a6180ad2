/*
 * Converts between doubles and the six sample types a stream block can hold. One constant table
 * describes the types: a stream's flags are looked up in it, and the entry found is passed to the
 * load and store functions, which switch on its sample bits to choose a template instance. Single
 * and bulk stores share one rounding and clamping step, so both give the same stored bits for the
 * same scaled value. Nothing here changes shared state.
 */
#include "host/lib/sample_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace qbhost {

namespace {

// The play buffer entry has to stay first, because sampleFormatOf returns element 0 for it without
// searching.
constexpr SampleFormat kSampleFormats[] = {
    {FMT_PLAY_BUFFER, "play buffer f64", "play", sizeof(double), true, 1.0, 1.0,
     "Play Buffer of f64: x"},
    {FMT_VECTOR | FMT_INT8, "vector int8", "int8", sizeof(int8_t), false, 128.0, 127.0,
     "Vector of int8: x * 2^7 rounded (a 16-bit sample s becomes s / 256 rounded)"},
    {FMT_VECTOR | FMT_INT16, "vector int16", "int16", sizeof(int16_t), false, 32768.0, 32767.0,
     "Vector of int16: x * 2^15 rounded (the values of a 16-bit file)"},
    {FMT_VECTOR | FMT_INT32, "vector int32", "int32", sizeof(int32_t), false, 2147483648.0,
     2147483647.0, "Vector of int32: x * 2^31 rounded (a 16-bit sample s becomes s * 65536)"},
    {FMT_VECTOR | FMT_FLOAT32, "vector f32", "float", sizeof(float), true, 1.0, 1.0,
     "Vector of f32: x"},
    {FMT_VECTOR | FMT_DOUBLE64, "vector f64", "double", sizeof(double), true, 1.0, 1.0,
     "Vector of f64: x"},
};

constexpr int32_t kSampleBits = FMT_INT8 | FMT_INT16 | FMT_INT32 | FMT_FLOAT32 | FMT_DOUBLE64;

template <typename T>
double load(const void* block, size_t k) {
    T value;
    // Copying the bytes lets a block start at any address and hold any type, where a cast pointer
    // would need alignment.
    std::memcpy(&value, static_cast<const unsigned char*>(block) + k * sizeof(T), sizeof(T));
    return static_cast<double>(value);
}

template <typename T>
T element(double value) {
    if constexpr (std::is_integral_v<T>) {
        // A NaN passes any clamp, and no integer holds it: it is taken as silence.
        if (std::isnan(value)) return T{0};
        const auto lowest = static_cast<double>(std::numeric_limits<T>::min());
        const auto highest = static_cast<double>(std::numeric_limits<T>::max());
        // The clamp comes before the cast, since converting a double outside the integer's range
        // is undefined. For int8, 0.999 * 128 = 127.872 rounds to 128 and is held at 127, while
        // -1.0 * 128 = -128 fits as it is. Infinities end at the limits.
        return static_cast<T>(std::clamp(std::nearbyint(value), lowest, highest));
    } else if (std::isnan(value)) {
        return std::numeric_limits<T>::quiet_NaN();
    } else {
        return static_cast<T>(value);
    }
}

// Reads with a stride but writes without gaps: stride 2 and count 3 take values[0], values[2] and
// values[4] into elements 0, 1 and 2. All `count` elements are written even if `length` is
// smaller, so the block must have room for the larger of the two.
template <typename T>
void store(const double* values, size_t stride, size_t count, double scale, void* block,
           size_t length) {
    auto* out = static_cast<unsigned char*>(block);
    for (size_t i = 0; i < count; ++i) {
        const T value = element<T>(values[i * stride] * scale);
        std::memcpy(out + i * sizeof(T), &value, sizeof(T));
    }
    // The test also keeps the unsigned subtraction from wrapping. Zero bytes are the value 0 in
    // every type of the table.
    if (length > count) std::memset(out + count * sizeof(T), 0, (length - count) * sizeof(T));
}

}  // namespace

std::span<const SampleFormat> sampleFormats() {
    return kSampleFormats;
}

const SampleFormat* sampleFormatOf(int32_t flags) {
    if ((flags & FMT_PLAY_BUFFER) != 0) return &kSampleFormats[0];
    const int32_t bits = flags & kSampleBits;
    for (const SampleFormat& format : kSampleFormats) {
        // The vector flag is added here, so callers need not have it set. The comparison is for
        // equality, so int8 and int16 bits set together match no entry.
        if (format.flags == (FMT_VECTOR | bits)) return &format;
    }
    return nullptr;
}

size_t sampleBytes(int32_t flags) {
    const SampleFormat* format = sampleFormatOf(flags);
    return format != nullptr ? format->bytes : 0;
}

bool floatingSamples(int32_t flags) {
    const SampleFormat* format = sampleFormatOf(flags);
    return format != nullptr && format->floating;
}

double loadSample(const SampleFormat& format, const void* block, size_t k) {
    switch (format.flags & kSampleBits) {
        case FMT_INT8:
            return load<int8_t>(block, k);
        case FMT_INT16:
            return load<int16_t>(block, k);
        case FMT_INT32:
            return load<int32_t>(block, k);
        case FMT_FLOAT32:
            return load<float>(block, k);
        default:
            return load<double>(block, k);
    }
}

void storeSample(const SampleFormat& format, void* block, size_t k, double value) {
    // The value is already in stored units, so the scale is 1: for int16, 16384.0 is stored as
    // 16384.
    storeSamples(format, &value, 1, 1, 1.0, static_cast<unsigned char*>(block) + k * format.bytes,
                 1);
}

void storeSamples(const SampleFormat& format, const double* values, size_t stride, size_t count,
                  double scale, void* block, size_t length) {
    switch (format.flags & kSampleBits) {
        case FMT_INT8:
            return store<int8_t>(values, stride, count, scale, block, length);
        case FMT_INT16:
            return store<int16_t>(values, stride, count, scale, block, length);
        case FMT_INT32:
            return store<int32_t>(values, stride, count, scale, block, length);
        case FMT_FLOAT32:
            return store<float>(values, stride, count, scale, block, length);
        default:
            return store<double>(values, stride, count, scale, block, length);
    }
}

}  // namespace qbhost
