#include "host/validate/sample_buffer.h"

#include <cmath>
#include <cstring>

#include "boundary/exchange_records.h"
#include "host/lib/block_marks.h"

namespace qbvalidate {

const SampleType kSampleTypes[kSampleTypeCount] = {
    {FMT_PLAY_BUFFER, "play buffer f64"},     {FMT_VECTOR | FMT_INT8, "vector int8"},
    {FMT_VECTOR | FMT_INT16, "vector int16"}, {FMT_VECTOR | FMT_INT32, "vector int32"},
    {FMT_VECTOR | FMT_FLOAT32, "vector f32"}, {FMT_VECTOR | FMT_DOUBLE64, "vector f64"},
};

namespace {

int32_t sampleBits(int32_t flags) {
    if ((flags & FMT_PLAY_BUFFER) != 0) return FMT_DOUBLE64;
    return flags & (FMT_INT8 | FMT_INT16 | FMT_INT32 | FMT_FLOAT32 | FMT_DOUBLE64);
}

}  // namespace

bool isFloatingType(int32_t flags) {
    const int32_t bits = sampleBits(flags);
    return bits == FMT_FLOAT32 || bits == FMT_DOUBLE64;
}

double fullScale(int32_t flags) {
    switch (sampleBits(flags)) {
        case FMT_INT8:
            return 127.0;
        case FMT_INT16:
            return 32767.0;
        case FMT_INT32:
            return 2147483647.0;
        default:
            return 1.0;
    }
}

size_t bytesPerSample(int32_t flags) {
    switch (sampleBits(flags)) {
        case FMT_INT8:
            return 1;
        case FMT_INT16:
            return 2;
        case FMT_INT32:
            return 4;
        case FMT_FLOAT32:
            return 4;
        case FMT_DOUBLE64:
            return 8;
        default:
            return 8;
    }
}

SampleBuffer::SampleBuffer(int32_t flags, int32_t count, size_t guardBytes)
    : flags_(flags),
      count_(count > 0 ? count : 0),
      sampleBytes_(bytesPerSample(flags)),
      guardBytes_(guardBytes),
      totalBytes_(static_cast<size_t>(count_) * sampleBytes_ + guardBytes),
      bytes_(new uint8_t[totalBytes_ > 0 ? totalBytes_ : 1]()) {}

void SampleBuffer::set(int32_t index, double value) {
    uint8_t* at = bytes_.get() + static_cast<size_t>(index) * sampleBytes_;
    switch (sampleBits(flags_)) {
        case FMT_INT8: {
            const auto v = static_cast<int8_t>(value);
            std::memcpy(at, &v, sizeof v);
            break;
        }
        case FMT_INT16: {
            const auto v = static_cast<int16_t>(value);
            std::memcpy(at, &v, sizeof v);
            break;
        }
        case FMT_INT32: {
            const auto v = static_cast<int32_t>(value);
            std::memcpy(at, &v, sizeof v);
            break;
        }
        case FMT_FLOAT32: {
            const auto v = static_cast<float>(value);
            std::memcpy(at, &v, sizeof v);
            break;
        }
        default:
            std::memcpy(at, &value, sizeof value);
            break;
    }
}

double SampleBuffer::get(int32_t index) const {
    const uint8_t* at = bytes_.get() + static_cast<size_t>(index) * sampleBytes_;
    switch (sampleBits(flags_)) {
        case FMT_INT8: {
            int8_t v;
            std::memcpy(&v, at, sizeof v);
            return v;
        }
        case FMT_INT16: {
            int16_t v;
            std::memcpy(&v, at, sizeof v);
            return v;
        }
        case FMT_INT32: {
            int32_t v;
            std::memcpy(&v, at, sizeof v);
            return v;
        }
        case FMT_FLOAT32: {
            float v;
            std::memcpy(&v, at, sizeof v);
            return static_cast<double>(v);
        }
        default: {
            double v;
            std::memcpy(&v, at, sizeof v);
            return v;
        }
    }
}

bool SampleBuffer::allFinite() const {
    for (int32_t i = 0; i < count_; ++i) {
        if (!std::isfinite(get(i))) return false;
    }
    return true;
}

namespace {

int markIndex(Mark mark) {
    return mark == Mark::First ? 0 : 1;
}

}  // namespace

bool SampleBuffer::markIsUnique() const {
    return isFloatingType(flags_);
}

void SampleBuffer::mark(Mark which) {
    mark_ = which;
    const int index = markIndex(which);
    std::memset(bytes_.get(), qbhost::markByte(index), totalBytes_);
    if (markIsUnique()) {
        qbhost::markSamples(bytes_.get(), static_cast<size_t>(count_), sampleBytes_, true, index);
    }
}

bool SampleBuffer::samplesIntact() const {
    return qbhost::samplesHoldMark(bytes_.get(), static_cast<size_t>(count_), sampleBytes_,
                                   markIsUnique(), markIndex(mark_));
}

bool SampleBuffer::guardIntact() const {
    const uint8_t pattern = qbhost::markByte(markIndex(mark_));
    for (size_t i = totalBytes_ - guardBytes_; i < totalBytes_; ++i) {
        if (bytes_[i] != pattern) return false;
    }
    return true;
}

bool SampleBuffer::intact() const {
    return samplesIntact() && guardIntact();
}

bool provablyUnwritten(const SampleBuffer& block, const SampleBuffer* twin) {
    if (block.count() == 0 || !block.samplesIntact()) return false;
    if (block.markIsUnique()) return true;
    return twin != nullptr && twin->count() == block.count() &&
           twin->currentMark() != block.currentMark() && twin->samplesIntact();
}

}  // namespace qbvalidate
