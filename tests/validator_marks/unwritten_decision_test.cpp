// When the validator calls an output block unwritten: never for a value a correct module can
// compute, however it happens to match a mark.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "boundary/exchange_records.h"
#include "host/validate/sample_buffer.h"

namespace {

using qbvalidate::Mark;
using qbvalidate::provablyUnwritten;
using qbvalidate::SampleBuffer;

constexpr int32_t kInt8 = FMT_VECTOR | FMT_INT8;
constexpr int32_t kInt16 = FMT_VECTOR | FMT_INT16;
constexpr int32_t kFloat = FMT_VECTOR | FMT_FLOAT32;
constexpr int32_t kDouble = FMT_VECTOR | FMT_DOUBLE64;

SampleBuffer marked(int32_t flags, int32_t count, Mark mark) {
    SampleBuffer block(flags, count, 8);
    block.mark(mark);
    return block;
}

// The case that failed a correct module: int8, N = 1, an error of -91, which is the byte 0xA5
// of the first mark. Twin effects give the same -91 into a block with the other mark.
TEST(UnwrittenDecision, AnInt8ErrorOfMinus91IsWritten) {
    SampleBuffer block = marked(kInt8, 1, Mark::First);
    SampleBuffer twin = marked(kInt8, 1, Mark::Second);
    block.set(0, -91.0);
    twin.set(0, -91.0);
    EXPECT_TRUE(block.samplesIntact());  // one mark alone cannot tell
    EXPECT_FALSE(provablyUnwritten(block, &twin));
    EXPECT_FALSE(provablyUnwritten(twin, &block));
    EXPECT_FALSE(provablyUnwritten(block));  // and without a twin no claim is made
}

TEST(UnwrittenDecision, BothMarksSurvivingMeansUnwritten) {
    for (int32_t flags : {kInt8, kInt16, FMT_VECTOR | FMT_INT32}) {
        const SampleBuffer block = marked(flags, 4, Mark::First);
        const SampleBuffer twin = marked(flags, 4, Mark::Second);
        EXPECT_TRUE(provablyUnwritten(block, &twin)) << flags;
        // Two blocks with the same mark say nothing.
        const SampleBuffer same = marked(flags, 4, Mark::First);
        EXPECT_FALSE(provablyUnwritten(block, &same)) << flags;
    }
}

TEST(UnwrittenDecision, OneWrittenSampleOfFourIsAWrite) {
    SampleBuffer block = marked(kInt16, 4, Mark::First);
    const SampleBuffer twin = marked(kInt16, 4, Mark::Second);
    block.set(2, 0.0);
    EXPECT_FALSE(provablyUnwritten(block, &twin));
}

// Floating types carry a signalling NaN, which no arithmetic yields: one block decides, and
// every computed value (a quiet NaN and the infinities included) counts as written.
TEST(UnwrittenDecision, FloatingMarksDecideAlone) {
    for (int32_t flags : {kFloat, kDouble, FMT_PLAY_BUFFER}) {
        for (Mark mark : {Mark::First, Mark::Second}) {
            EXPECT_TRUE(provablyUnwritten(marked(flags, 3, mark))) << flags;
            for (double value : {0.0, -91.0, std::numeric_limits<double>::quiet_NaN(),
                                 -std::numeric_limits<double>::infinity(), 1e-300}) {
                SampleBuffer block = marked(flags, 3, mark);
                for (int32_t i = 0; i < 3; ++i) block.set(i, value);
                EXPECT_FALSE(provablyUnwritten(block)) << flags << " " << value;
            }
        }
    }
}

TEST(UnwrittenDecision, TheGuardShowsWritesBehindTheSamples) {
    SampleBuffer block = marked(kDouble, 2, Mark::Second);
    EXPECT_TRUE(block.intact());
    static_cast<unsigned char*>(block.data())[2 * sizeof(double) + 3] = 0;
    EXPECT_TRUE(block.samplesIntact());
    EXPECT_FALSE(block.guardIntact());
    EXPECT_FALSE(block.intact());
}

}  // namespace
