/*
 * Keeps one block of typed samples with its guard and finds out whether anything wrote to it.
 * Values go in and out as double, converted by the format chosen at construction. mark() fills the
 * block and remembers which mark it used; the intact tests compare the bytes with that mark, so
 * they mean something only after mark() has run. provablyUnwritten builds on them and brings in a
 * second block where one mark proves too little.
 */
#include "host/validate/sample_buffer.h"

#include <cmath>
#include <cstring>

#include "boundary/exchange_records.h"
#include "host/lib/block_marks.h"

namespace qbvalidate {

namespace {

// Flags that name no single type are carried as f64, so that a probe with odd flags still has
// a block of the largest sample size.
const qbhost::SampleFormat& formatOrDouble(int32_t flags) {
    const qbhost::SampleFormat* format = qbhost::sampleFormatOf(flags);
    return format != nullptr ? *format : *qbhost::sampleFormatOf(FMT_VECTOR | FMT_DOUBLE64);
}

}  // namespace

// A negative count becomes 0. For example, 256 four-byte samples with a 16-byte guard take 1040
// bytes. At least one byte is allocated, and the bytes start as zeros, not as a mark.
SampleBuffer::SampleBuffer(int32_t flags, int32_t count, size_t guardBytes)
    : flags_(flags),
      format_(&formatOrDouble(flags)),
      count_(count > 0 ? count : 0),
      sampleBytes_(format_->bytes),
      guardBytes_(guardBytes),
      totalBytes_(static_cast<size_t>(count_) * sampleBytes_ + guardBytes),
      bytes_(new uint8_t[totalBytes_ > 0 ? totalBytes_ : 1]()) {}

// The index is not checked here; it must lie in [0, count).
void SampleBuffer::set(int32_t index, double value) {
    qbhost::storeSample(*format_, bytes_.get(), static_cast<size_t>(index), value);
}

double SampleBuffer::get(int32_t index) const {
    return qbhost::loadSample(*format_, bytes_.get(), static_cast<size_t>(index));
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
    return format_->floating;
}

void SampleBuffer::mark(Mark which) {
    mark_ = which;
    const int index = markIndex(which);
    // The byte fill covers samples and guard; for floating types the samples are then overwritten
    // with the NaN mark, while the guard keeps the plain bytes that guardIntact looks for.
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
    // The guard is the tail of the allocation; with no guard the loop does not run and the result
    // is true.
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
    // If an effect really computes int8 -91 everywhere, a block marked with that byte looks
    // untouched. The twin then receives -91 as well, which breaks its different mark, so the
    // answer is rightly false.
    return twin != nullptr && twin->count() == block.count() &&
           twin->currentMark() != block.currentMark() && twin->samplesIntact();
}

}  // namespace qbvalidate
