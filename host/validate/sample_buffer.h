#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qbvalidate {

// The sample types a stream can carry, as the pin records name them.
struct SampleType {
    int32_t flags;
    const char* name;
};
inline constexpr int kSampleTypeCount = 6;
extern const SampleType kSampleTypes[kSampleTypeCount];

bool isFloatingType(int32_t flags);
// The largest magnitude of the type that the validator feeds (1.0 for floating types).
double fullScale(int32_t flags);
size_t bytesPerSample(int32_t flags);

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
