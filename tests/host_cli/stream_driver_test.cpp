// The streaming driver a host program uses: one effect of the module under test, set up through
// its parameters and streamed block by block.
#include "host/lib/stream_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/lib/seeded_random.h"
#include "tests/support/module_under_test.h"

namespace {

// Parameterised on one entry of the driver's sample format table; the fixture holds no state, so
// each format runs as a test of its own.
class DriverSampleTypes : public ::testing::TestWithParam<qbhost::SampleFormat> {};

// A block of whole-number values, which every sample type carries exactly.
std::vector<uint8_t> typedBlock(const qbhost::SampleFormat& format,
                                const std::vector<double>& values) {
    // The buffer is sized in bytes, while storeSample is given the sample's index, not a byte
    // offset.
    std::vector<uint8_t> bytes(values.size() * format.bytes);
    for (size_t i = 0; i < values.size(); ++i)
        qbhost::storeSample(format, bytes.data(), i, values[i]);
    return bytes;
}

// With a step size of 0 the filter stays zero, so the error block is the target block, written
// back in the stream's own type.
TEST_P(DriverSampleTypes, ZeroStepGivesTheTargetBackInItsOwnType) {
    const qbhost::SampleFormat& c = GetParam();
    constexpr int32_t kN = 16;
    qbhost::StreamSettings settings;
    settings.flags = c.flags;
    settings.blockLength = kN;
    settings.mu = 0.0;
    settings.delay = 0;
    std::string error;
    auto driver = qbhost::StreamDriver::create(moduleUnderTest(), settings, &error);
    ASSERT_TRUE(driver) << error;
    EXPECT_EQ(driver->host().blockLength, kN);
    EXPECT_EQ(driver->host().streamFormat.flags, c.flags);

    // Blocks are processed between start and stop; all three go through the same running effect.
    driver->start();
    for (int block = 0; block < 3; ++block) {
        std::vector<double> source(kN), target(kN);
        for (int32_t k = 0; k < kN; ++k) {
            // The remainders keep the source within -5..5 and the target within -6..6, which even
            // an 8-bit sample holds. In block 0, k = 1 gives 7 % 11 - 5 = 2 and 5 % 13 - 6 = -1.
            source[static_cast<size_t>(k)] = (k * 7 + block * 3) % 11 - 5;
            target[static_cast<size_t>(k)] = (k * 5 + block) % 13 - 6;
        }
        const auto sourceBlock = typedBlock(c, source);
        const auto targetBlock = typedBlock(c, target);
        // The fill is there to make an unwritten error block fail: as an 8-bit sample 0xAA is -86,
        // far outside the target's range.
        std::vector<uint8_t> errorBlock(targetBlock.size(), 0xAA);
        EXPECT_TRUE(driver->process(sourceBlock.data(), targetBlock.data(), errorBlock.data()));
        // Compared as raw bytes, so the encoding has to match as well as the value.
        EXPECT_EQ(errorBlock, targetBlock) << c.name << ", block " << block;
    }
    driver->stop();
}

// The option string becomes the test name's suffix, so it must be unique in the table and made of
// characters GoogleTest accepts in a name.
INSTANTIATE_TEST_SUITE_P(AllTypes, DriverSampleTypes, ::testing::ValuesIn(qbhost::sampleFormats()),
                         [](const auto& test) { return std::string(test.param.option); });

TEST(StreamDriver, RejectsFlagsWithoutOneSampleType) {
    qbhost::StreamSettings settings;
    settings.flags = FMT_VECTOR;
    std::string error;
    EXPECT_FALSE(qbhost::StreamDriver::create(moduleUnderTest(), settings, &error));
    EXPECT_FALSE(error.empty());
}

// A pure delay and gain as the echo path: the taps the driver hands back find it.
TEST(StreamDriver, TapsOfTheLastBlockIdentifyTheEchoPath) {
    constexpr int32_t kN = 32;
    constexpr size_t kDelay = 3;
    constexpr double kGain = 0.5;
    qbhost::StreamSettings settings;
    // With these flags the samples are doubles, so the vectors' data goes to process as it is.
    settings.flags = FMT_PLAY_BUFFER;
    settings.blockLength = kN;
    settings.mu = 0.3;
    settings.delay = 0;
    settings.tapsOutput = true;
    std::string error;
    auto driver = qbhost::StreamDriver::create(moduleUnderTest(), settings, &error);
    ASSERT_TRUE(driver) << error;
    ASSERT_TRUE(driver->hasTapsPin());

    // The fixed seed repeats the same noise on every run, which keeps the tolerance below
    // meaningful.
    qbhost::SeededRandom random(12345);
    // The leading zeros are the samples before the stream began and keep the index below in range:
    // after the first push the size is 4 and 4 - 1 - 3 = 0, a zero. The history runs on across
    // blocks, so the first target of block 1 comes from sample 29 of block 0.
    std::vector<double> history(kDelay, 0.0);
    std::vector<double> source(kN), target(kN), out(kN);
    driver->start();
    for (int block = 0; block < 400; ++block) {
        for (size_t k = 0; k < static_cast<size_t>(kN); ++k) {
            source[k] = random.uniform(-0.5, 0.5);
            history.push_back(source[k]);
            target[k] = kGain * history[history.size() - 1 - kDelay];
        }
        ASSERT_TRUE(driver->process(source.data(), target.data(), out.data()));
    }
    driver->stop();
    const auto& taps = driver->taps();
    ASSERT_EQ(taps.size(), static_cast<size_t>(kN));
    for (size_t i = 0; i < taps.size(); ++i) {
        // The tap index is the delay in samples: tap 3 should be 0.5 and the others zero.
        EXPECT_NEAR(taps[i], i == kDelay ? kGain : 0.0, 1e-3) << "tap " << i;
    }
}

TEST(StreamDriver, SavedStateLoadsIntoANewEffect) {
    qbhost::StreamSettings first;
    first.blockLength = 64;
    first.mu = 0.125;
    first.tapsOutput = true;
    std::string error;
    auto saver = qbhost::StreamDriver::create(moduleUnderTest(), first, &error);
    ASSERT_TRUE(saver) << error;
    const std::vector<uint8_t> saved = saver->saveState();
    // The state's layout is pinned here: a double mu in bytes 0 to 7, then the taps flag in byte
    // 8. The last byte is checked only by the round trip at the end.
    ASSERT_EQ(saved.size(), 10u);
    double mu = 0.0;
    // Copied out because a byte vector can't simply be read as a double; 0.125 is a power of two,
    // so exact comparison holds.
    std::memcpy(&mu, saved.data(), sizeof mu);
    EXPECT_EQ(mu, 0.125);
    EXPECT_EQ(saved[8], 1);

    // Neither mu nor tapsOutput is set here, so the saved state is the only place this test
    // supplies them.
    qbhost::StreamSettings second;
    second.blockLength = 64;
    second.state = saved;
    auto loader = qbhost::StreamDriver::create(moduleUnderTest(), second, &error);
    ASSERT_TRUE(loader) << error;
    EXPECT_EQ(loader->effect().getMu(), 0.125);
    // Starts at 0 so that a getParameter that writes nothing fails the check.
    uint8_t taps = 0;
    loader->effect().getParameter(PARAM_TAPS_OUTPUT, &taps);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(loader->saveState(), saved);
}

// Hand-made effects for the driver's unprocessed-block decision: one whose Process writes
// nothing (as after a Start that could not allocate), one that writes a fixed value into every
// error sample, which may equal a mark's bytes.
int8_t g_writtenValue = 0;
// Process is a plain function pointer without access to the test's locals, so the case in hand
// reaches it through these globals.
bool g_writes = true;

int32_t QB_STDCALL fixedProcess(LEEffect*, StreamFormat**, StreamFormat** outputs, const uint8_t*) {
    // The result is 1 whether or not anything was written, so it can't tell the driver which
    // happened; only the error buffer can.
    if (!g_writes) return 1;
    auto* error = static_cast<uint8_t*>(outputs[0]->data);
    for (int32_t i = 0; i < outputs[0]->length; ++i) {
        // One byte per sample for int8, otherwise eight for a double; the cases below use no other
        // sample type.
        if ((outputs[0]->flags & FMT_INT8) != 0) {
            std::memcpy(error + i, &g_writtenValue, 1);
        } else {
            const double value = g_writtenValue;
            std::memcpy(error + static_cast<size_t>(i) * sizeof value, &value, sizeof value);
        }
    }
    return 1;
}

// The default table with process alone replaced. It has static storage, so the address given to
// each effect stays valid.
const LEEffectOps kFixedOps = [] {
    LEEffectOps ops = kLEEffectDefaultOps;
    ops.process = &fixedProcess;
    return ops;
}();

LEEffect* QB_STDCALL loadFixed(HostCallback callback, int32_t a, int32_t b) {
    auto* effect = new LEEffect;
    initLEEffect(effect, &kFixedOps, callback, a, b);
    return effect;
}

void QB_STDCALL infoFixed(char* name, int32_t* kind, EffectInfo*) {
    name[0] = '\0';
    *kind = 0;
}

TEST(StreamDriver, TellsAnUnprocessedBlockFromAnyWrittenValue) {
    const auto module = qbhost::Module::fromEntryPoints(&loadFixed, &infoFixed);
    const struct {
        int32_t flags;
        int32_t length;
        bool writes;
        int8_t value;
        // Equals `writes` in each row: the outcome must not depend on the value. A written 0.0
        // counts as processed although it looks like silence.
        bool processed;
    } cases[] = {
        {FMT_VECTOR | FMT_INT8, 1, true, -91, true},  // -91 is the byte 0xA5 of one mark
        {FMT_VECTOR | FMT_INT8, 1, true, 90, true},   // 90 is 0x5A, the other one
        {FMT_VECTOR | FMT_INT8, 1, false, 0, false},
        {FMT_VECTOR | FMT_INT8, 64, false, 0, false},
        {FMT_PLAY_BUFFER, 1, true, 0, true},
        {FMT_PLAY_BUFFER, 8, false, 0, false},
        {FMT_VECTOR | FMT_DOUBLE64, 8, false, 0, false},
    };
    for (const auto& c : cases) {
        g_writes = c.writes;
        g_writtenValue = c.value;
        qbhost::StreamSettings settings;
        settings.flags = c.flags;
        settings.blockLength = c.length;
        std::string error;
        auto driver = qbhost::StreamDriver::create(*module, settings, &error);
        ASSERT_TRUE(driver) << error;
        // Expected for int8 alone, where a one-sample block is a single byte and any mark is also
        // a possible sample.
        EXPECT_EQ(driver->hasTwin(), (c.flags & FMT_INT8) != 0);
        std::vector<double> source(static_cast<size_t>(c.length)), target(source.size());
        // Filled with 7.0 so that the silence checked below must have been written during process.
        std::vector<double> out(source.size(), 7.0);
        driver->start();
        EXPECT_EQ(driver->process(source.data(), target.data(), out.data()), c.processed)
            << c.flags << " N " << c.length << " value " << int{c.value};
        driver->stop();
        if (!c.processed) {
            // An unprocessed block is handed back as silence, not as the marks.
            const auto* bytes = reinterpret_cast<const uint8_t*>(out.data());
            // Only the bytes the stream's own type covers are checked: 64 int8 samples take the
            // first 64 of the 512 bytes in `out`, and the rest isn't part of the block.
            const size_t count = source.size() * qbhost::sampleBytes(c.flags);
            EXPECT_TRUE(std::all_of(bytes, bytes + count, [](uint8_t b) { return b == 0; }));
        }
    }
    // The last case leaves this false; it is put back so that a later use of fixedProcess writes
    // again.
    g_writes = true;
}

}  // namespace
