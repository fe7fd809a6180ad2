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

    // Fills samples and guard with a byte pattern; intact() tells whether anything wrote since.
    void fillPattern(uint8_t pattern = 0xA5);
    bool intact(uint8_t pattern = 0xA5) const;
    // The samples alone, without the guard: false once anything wrote one of their bytes.
    bool samplesIntact(uint8_t pattern = 0xA5) const;
    bool guardIntact(uint8_t pattern = 0xA5) const;

  private:
    int32_t flags_;
    int32_t count_;
    size_t sampleBytes_;
    size_t guardBytes_;
    size_t totalBytes_;
    std::unique_ptr<uint8_t[]> bytes_;
};

}  // namespace qbvalidate
