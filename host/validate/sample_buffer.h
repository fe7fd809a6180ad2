#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "host/lib/sample_format.h"

namespace qbvalidate {

enum class Mark : uint8_t { First, Second };

// One host block of samples of one type. The allocation is exactly the samples plus an
// optional guard behind them, so that the sanitizers see any access beyond the guard and the
// guard shows writes into it.
class SampleBuffer {
  public:
    SampleBuffer(int32_t flags, int32_t count, size_t guardBytes = 0);

    void* data() { return bytes_.get(); }
    int32_t count() const { return count_; }
    int32_t flags() const { return flags_; }

    // Stores a value that the type can hold (integers for integer types).
    void set(int32_t index, double value);
    // The type's largest magnitude, which the validator feeds at most (1.0 for floating types).
    double fullScale() const { return format_->largest; }
    bool floating() const { return format_->floating; }
    double get(int32_t index) const;
    bool allFinite() const;

    // Fills samples and guard with one of two marks; intact() tells whether anything wrote
    // since. For floating types both marks are signalling NaNs, which no arithmetic produces,
    // so samples that still hold one were not written. An integer type has no value that a
    // computed output cannot take (int8 -91 is the byte 0xA5): only two blocks marked
    // differently and fed the same way, both still holding their marks, show no write.
    void mark(Mark which = Mark::First);
    Mark currentMark() const { return mark_; }
    bool markIsUnique() const;  // no computed sample can equal the mark
    bool intact() const;
    // The samples alone, without the guard: false once anything wrote one of their bytes.
    bool samplesIntact() const;
    bool guardIntact() const;

  private:
    int32_t flags_;
    const qbhost::SampleFormat* format_;  // f64 for flags that name no single type
    int32_t count_;
    size_t sampleBytes_;
    size_t guardBytes_;
    size_t totalBytes_;
    std::unique_ptr<uint8_t[]> bytes_;
    Mark mark_ = Mark::First;
};

// True only when the block cannot have been written since its mark: its samples still hold a
// mark no computed sample can equal, or (integer types) they and the twin's, marked the other
// way and fed the same blocks, both still hold their marks. Without a twin an integer block is
// never called unwritten. An empty block counts as written.
bool provablyUnwritten(const SampleBuffer& block, const SampleBuffer* twin = nullptr);

}  // namespace qbvalidate
