// The module's outputs, hashed, on a fixed set of runs: every sample type, block lengths 1 to
// 4096, adaptation delays, step sizes up to the declared bound, a reference with pauses, a reset
// in mid-run. The digests were recorded from the module as it was; a change that moves any
// error sample or tap by one rounding fails here, for the kernel set that moved it.
//
// A case without a recorded digest, or with a different one, prints its line of the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/adaptive_filter.h"
#include "host/lib/sample_format.h"
#include "tests/support/effect_harness.h"
#include "tests/support/kernel_sets.h"

namespace {

enum class Signal {
    Noise,   // white noise through an echo path, noise 40 dB below the echo
    Pauses,  // the same with the reference silent (exact zeros) for stretches of any length
    Hushed,  // the same with both ends 120 dB down in the pauses, where the regulariser matters
};

struct DigestCase {
    const char* name;
    int32_t flags;
    int32_t n;
    double mu;
    int32_t delay;
    Signal signal;
    int32_t blocks;
    int32_t resetBeforeBlock;  // -1: no reset request
    bool tapsPin;
};

constexpr int32_t kF64 = FMT_VECTOR | FMT_DOUBLE64;
constexpr int32_t kF32 = FMT_VECTOR | FMT_FLOAT32;
constexpr int32_t kI32 = FMT_VECTOR | FMT_INT32;
constexpr int32_t kI16 = FMT_VECTOR | FMT_INT16;
constexpr int32_t kI8 = FMT_VECTOR | FMT_INT8;
constexpr int32_t kPlay = FMT_PLAY_BUFFER;
constexpr double kStepBound = 0.9999999999;  // the largest step size the module declares

const std::vector<DigestCase>& digestCases() {
    static const std::vector<DigestCase> cases = {
        // Every sample type.
        {"play-256", kPlay, 256, 0.3, 0, Signal::Noise, 40, -1, true},
        {"f64-256", kF64, 256, 0.3, 0, Signal::Noise, 40, -1, true},
        {"f32-256", kF32, 256, 0.3, 0, Signal::Noise, 40, -1, true},
        {"i32-256", kI32, 256, 0.3, 0, Signal::Noise, 40, -1, true},
        {"i16-256", kI16, 256, 0.3, 0, Signal::Noise, 40, -1, true},
        {"i8-256", kI8, 256, 0.3, 0, Signal::Noise, 40, -1, true},
        // Block lengths.
        {"play-1", kPlay, 1, 0.3, 0, Signal::Noise, 600, -1, true},
        {"play-4", kPlay, 4, 0.3, 0, Signal::Noise, 300, -1, true},
        {"play-16", kPlay, 16, 0.3, 0, Signal::Noise, 200, -1, true},
        {"i16-64", kI16, 64, 0.3, 0, Signal::Noise, 100, -1, true},
        {"f32-1024", kF32, 1024, 0.3, 0, Signal::Noise, 24, -1, true},
        {"play-4096", kPlay, 4096, 0.3, 0, Signal::Noise, 12, -1, true},
        // Adaptation delays.
        {"play-64-delay-1", kPlay, 64, 0.3, 1, Signal::Noise, 60, -1, true},
        {"i16-128-delay-3", kI16, 128, 0.3, 3, Signal::Noise, 60, -1, true},
        {"f64-512-delay-10", kF64, 512, 0.3, 10, Signal::Noise, 30, -1, true},
        // Step sizes.
        {"play-256-mu-bound", kPlay, 256, kStepBound, 0, Signal::Noise, 40, -1, true},
        {"i16-1024-mu-bound", kI16, 1024, kStepBound, 0, Signal::Noise, 16, -1, true},
        {"f64-128-mu-0.01", kF64, 128, 0.01, 0, Signal::Noise, 60, -1, true},
        {"play-64-mu-0", kPlay, 64, 0.0, 0, Signal::Noise, 20, -1, true},
        // A reference with pauses.
        {"play-512-pauses", kPlay, 512, 0.3, 0, Signal::Pauses, 48, -1, true},
        {"i16-256-pauses", kI16, 256, 0.5, 2, Signal::Pauses, 96, -1, true},
        {"f32-2048-pauses-mu-bound", kF32, 2048, kStepBound, 0, Signal::Pauses, 16, -1, true},
        {"f64-256-hushed", kF64, 256, 0.3, 0, Signal::Hushed, 60, -1, true},
        {"f32-64-hushed-mu-bound", kF32, 64, kStepBound, 0, Signal::Hushed, 200, -1, true},
        // A reset requested in mid-run, and a run without the taps pin.
        {"play-128-reset", kPlay, 128, 0.3, 2, Signal::Noise, 60, 25, true},
        {"i32-512-no-taps", kI32, 512, 0.3, 0, Signal::Noise, 30, -1, false},
    };
    return cases;
}

struct Digest {
    const char* caseName;
    Isa isa;
    uint64_t error;
    uint64_t taps;
};

// Recorded from the module (the native 64-bit build) before its filter loops moved into the
// engine.
const std::vector<Digest> kDigests = {
    {"play-256", Isa::Scalar, 0x1302bad493802eb5ull, 0xc78554dcfdd47cb5ull},
    {"f64-256", Isa::Scalar, 0x1302bad493802eb5ull, 0xc78554dcfdd47cb5ull},
    {"f32-256", Isa::Scalar, 0x154dd70d3d6a1bc6ull, 0xb6d1d76e536bad95ull},
    {"i32-256", Isa::Scalar, 0xa7e49afe765328f6ull, 0x5a7dfb705381a01bull},
    {"i16-256", Isa::Scalar, 0x81d8e389dff949afull, 0x0f3fbac51f15e396ull},
    {"i8-256", Isa::Scalar, 0x416640b3278249c2ull, 0xa7d14b502cdf513cull},
    {"play-1", Isa::Scalar, 0x08a0cbebdd76ad27ull, 0xb433072335bdb632ull},
    {"play-4", Isa::Scalar, 0x4d0aa51b12d626f9ull, 0x92ec7fcebb595bb9ull},
    {"play-16", Isa::Scalar, 0x2667bc4d8d5fc57cull, 0x428d05b445e11c5bull},
    {"i16-64", Isa::Scalar, 0x743f2b935ba8bb37ull, 0xbd31b859f11fe419ull},
    {"f32-1024", Isa::Scalar, 0x955df8c8c246d0e7ull, 0x17b1c33c4b7f14e2ull},
    {"play-4096", Isa::Scalar, 0xbfa549d932f28f67ull, 0xc0296be4116347afull},
    {"play-64-delay-1", Isa::Scalar, 0xed5bd4fad0bfe343ull, 0x81ae72212dbea753ull},
    {"i16-128-delay-3", Isa::Scalar, 0xe19899cf6cc9eacdull, 0x6d17320ba6fa5c3bull},
    {"f64-512-delay-10", Isa::Scalar, 0x3a2b4ed5ba9ddf4bull, 0x4b07a2a2d7c6e024ull},
    {"play-256-mu-bound", Isa::Scalar, 0x889d4deda2c33ce3ull, 0x939f171356f7abcbull},
    {"i16-1024-mu-bound", Isa::Scalar, 0x268c51cc780bf548ull, 0x4fdd0a74a99dc770ull},
    {"f64-128-mu-0.01", Isa::Scalar, 0xee51b04f6f77efdeull, 0x30a26de7e95858d6ull},
    {"play-64-mu-0", Isa::Scalar, 0x44ed639474e97a9aull, 0x9213f0ec13614325ull},
    {"play-512-pauses", Isa::Scalar, 0x3c40dc712491cabbull, 0xbc28aebf2b718b0dull},
    {"i16-256-pauses", Isa::Scalar, 0x6b31139538847a6aull, 0x9e6d450201d7283full},
    {"f32-2048-pauses-mu-bound", Isa::Scalar, 0xe3539ff00cd968c2ull, 0xa300679e0379edb6ull},
    {"f64-256-hushed", Isa::Scalar, 0x5b0901a709980354ull, 0x69ceabc61b00d2a5ull},
    {"f32-64-hushed-mu-bound", Isa::Scalar, 0x66de86e531f10089ull, 0xbfa4db73e781b5b7ull},
    {"play-128-reset", Isa::Scalar, 0x26863be1a4f76365ull, 0x97a823e6ee6e4dc4ull},
    {"i32-512-no-taps", Isa::Scalar, 0x132e256963d47c79ull, 0xcbf29ce484222325ull},
    {"play-256", Isa::Sse2, 0x1302bad493802eb5ull, 0xc78554dcfdd47cb5ull},
    {"f64-256", Isa::Sse2, 0x1302bad493802eb5ull, 0xc78554dcfdd47cb5ull},
    {"f32-256", Isa::Sse2, 0x154dd70d3d6a1bc6ull, 0xb6d1d76e536bad95ull},
    {"i32-256", Isa::Sse2, 0xa7e49afe765328f6ull, 0x5a7dfb705381a01bull},
    {"i16-256", Isa::Sse2, 0x81d8e389dff949afull, 0x0f3fbac51f15e396ull},
    {"i8-256", Isa::Sse2, 0x416640b3278249c2ull, 0xa7d14b502cdf513cull},
    {"play-1", Isa::Sse2, 0x08a0cbebdd76ad27ull, 0xb433072335bdb632ull},
    {"play-4", Isa::Sse2, 0x4d0aa51b12d626f9ull, 0x92ec7fcebb595bb9ull},
    {"play-16", Isa::Sse2, 0x2667bc4d8d5fc57cull, 0x428d05b445e11c5bull},
    {"i16-64", Isa::Sse2, 0x743f2b935ba8bb37ull, 0xbd31b859f11fe419ull},
    {"f32-1024", Isa::Sse2, 0x955df8c8c246d0e7ull, 0x17b1c33c4b7f14e2ull},
    {"play-4096", Isa::Sse2, 0xbfa549d932f28f67ull, 0xc0296be4116347afull},
    {"play-64-delay-1", Isa::Sse2, 0xed5bd4fad0bfe343ull, 0x81ae72212dbea753ull},
    {"i16-128-delay-3", Isa::Sse2, 0xe19899cf6cc9eacdull, 0x6d17320ba6fa5c3bull},
    {"f64-512-delay-10", Isa::Sse2, 0x3a2b4ed5ba9ddf4bull, 0x4b07a2a2d7c6e024ull},
    {"play-256-mu-bound", Isa::Sse2, 0x889d4deda2c33ce3ull, 0x939f171356f7abcbull},
    {"i16-1024-mu-bound", Isa::Sse2, 0x268c51cc780bf548ull, 0x4fdd0a74a99dc770ull},
    {"f64-128-mu-0.01", Isa::Sse2, 0xee51b04f6f77efdeull, 0x30a26de7e95858d6ull},
    {"play-64-mu-0", Isa::Sse2, 0x44ed639474e97a9aull, 0x9213f0ec13614325ull},
    {"play-512-pauses", Isa::Sse2, 0x3c40dc712491cabbull, 0xbc28aebf2b718b0dull},
    {"i16-256-pauses", Isa::Sse2, 0x6b31139538847a6aull, 0x9e6d450201d7283full},
    {"f32-2048-pauses-mu-bound", Isa::Sse2, 0xe3539ff00cd968c2ull, 0xa300679e0379edb6ull},
    {"f64-256-hushed", Isa::Sse2, 0x5b0901a709980354ull, 0x69ceabc61b00d2a5ull},
    {"f32-64-hushed-mu-bound", Isa::Sse2, 0x66de86e531f10089ull, 0xbfa4db73e781b5b7ull},
    {"play-128-reset", Isa::Sse2, 0x26863be1a4f76365ull, 0x97a823e6ee6e4dc4ull},
    {"i32-512-no-taps", Isa::Sse2, 0x132e256963d47c79ull, 0xcbf29ce484222325ull},
    {"play-256", Isa::Avx2, 0x016cacb47b23adddull, 0x4387dffe21e018b0ull},
    {"f64-256", Isa::Avx2, 0x016cacb47b23adddull, 0x4387dffe21e018b0ull},
    {"f32-256", Isa::Avx2, 0x154dd70d3d6a1bc6ull, 0x98a01b0636609b62ull},
    {"i32-256", Isa::Avx2, 0xa7e49afe765328f6ull, 0xc7576b362b4f3f26ull},
    {"i16-256", Isa::Avx2, 0x81d8e389dff949afull, 0xaa0564aad3779742ull},
    {"i8-256", Isa::Avx2, 0x416640b3278249c2ull, 0x1defb043ad791ccdull},
    {"play-1", Isa::Avx2, 0x08a0cbebdd76ad27ull, 0xb433072335bdb632ull},
    {"play-4", Isa::Avx2, 0x79ead75726fcc692ull, 0x40c7ffa8e2059044ull},
    {"play-16", Isa::Avx2, 0xa6a4eebf4dd91808ull, 0x5de2cc1197996c5aull},
    {"i16-64", Isa::Avx2, 0x743f2b935ba8bb37ull, 0x5ee51b00be39ea86ull},
    {"f32-1024", Isa::Avx2, 0x955df8c8c246d0e7ull, 0x11acfac1d444ef5full},
    {"play-4096", Isa::Avx2, 0xe8c5f08dfc3e0fdaull, 0xd61ae089d175f439ull},
    {"play-64-delay-1", Isa::Avx2, 0xc71fe49d802d4c17ull, 0x217a3f6ec00b5597ull},
    {"i16-128-delay-3", Isa::Avx2, 0xe19899cf6cc9eacdull, 0x4bc4b32114a28531ull},
    {"f64-512-delay-10", Isa::Avx2, 0x8dd9fc8c1ff86831ull, 0x20726c361b2692e7ull},
    {"play-256-mu-bound", Isa::Avx2, 0x2369230f900e4c43ull, 0x8c1313577220665bull},
    {"i16-1024-mu-bound", Isa::Avx2, 0x268c51cc780bf548ull, 0x1371dac24699d00cull},
    {"f64-128-mu-0.01", Isa::Avx2, 0x78c414a0646da7d0ull, 0x294166076edc38f1ull},
    {"play-64-mu-0", Isa::Avx2, 0x44ed639474e97a9aull, 0x9213f0ec13614325ull},
    {"play-512-pauses", Isa::Avx2, 0x6408fbefc6aca8c5ull, 0xfa568feadd63b99bull},
    {"i16-256-pauses", Isa::Avx2, 0xb7b8fef7a59a444dull, 0xb5621af14021b53cull},
    {"f32-2048-pauses-mu-bound", Isa::Avx2, 0xe3539ff00cd968c2ull, 0x7f290dedd2cf4a9full},
    {"f64-256-hushed", Isa::Avx2, 0x1131b5afaf0e1085ull, 0x98e7a912fcaf9f08ull},
    {"f32-64-hushed-mu-bound", Isa::Avx2, 0x952c0a1cd32aeea8ull, 0xe1362a969c927bcdull},
    {"play-128-reset", Isa::Avx2, 0x56550b100e112982ull, 0xbf140e5818f1065cull},
    {"i32-512-no-taps", Isa::Avx2, 0x132e256963d47c79ull, 0xcbf29ce484222325ull},
};

// The 32-bit DLL where it differs from the table above: its C library's std::sin and std::cos,
// which give the twiddles of transforms beyond 1024 points, round a few values otherwise, so
// from N = 1024 on the taps (and the error on f64 pins) differ by rounding.
const std::vector<Digest> kDllDigests = {
    {"f32-1024", Isa::Avx2, 0x955df8c8c246d0e7ull, 0xf96ec813cc22c42cull},
    {"play-4096", Isa::Avx2, 0xd28130384f1b7a11ull, 0x2bf4f7ec778c643full},
    {"i16-1024-mu-bound", Isa::Avx2, 0x268c51cc780bf548ull, 0x9997bfd40eff2762ull},
    {"f32-2048-pauses-mu-bound", Isa::Avx2, 0xe3539ff00cd968c2ull, 0xbe5ffdaa7f70183dull},
};

// FNV-1a, 64 bits.
class Hash {
  public:
    void add(const void* data, size_t bytes) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < bytes; ++i) value_ = (value_ ^ p[i]) * 0x100000001b3ull;
    }
    uint64_t value() const { return value_; }

  private:
    uint64_t value_ = 0xcbf29ce484222325ull;
};

// A fixed pseudo-random sequence (xorshift64*), uniform in [-1, 1).
class Noise {
  public:
    explicit Noise(uint64_t seed) : state_(seed) {}
    double next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        const uint64_t bits = (state_ * 0x2545F4914F6CDD1Dull) >> 11;
        return static_cast<double>(bits) * 0x1p-52 - 1.0;
    }

  private:
    uint64_t state_;
};

// Reference and desired samples at full scale 1: x white (or paused), d = h * x + noise with h a
// short echo path (a bulk delay, a direct sound and a decaying tail) shorter than the filter.
struct Signals {
    std::vector<double> x, d;
};

Signals makeSignals(const DigestCase& c) {
    const size_t total = static_cast<size_t>(c.n) * static_cast<size_t>(c.blocks);
    Noise noise(0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(c.n));
    Signals s{std::vector<double>(total), std::vector<double>(total)};
    // Pauses: stretches of 1.7 N + 13 samples on, then 2.9 N + 5 off (so that some
    // transform windows lie wholly in a pause), of any phase to the blocks.
    const size_t on = static_cast<size_t>(1.7 * c.n) + 13;
    // Hushed pauses last long enough for the power estimate to fall to the regulariser's size
    // (its old share decays by 0.08 a block).
    const size_t off = static_cast<size_t>((c.signal == Signal::Hushed ? 16.3 : 2.9) * c.n) + 5;
    const double pauseLevel = c.signal == Signal::Hushed ? 1e-6 : 0.0;
    for (size_t i = 0; i < total; ++i) {
        const double v = 0.5 * noise.next();
        const bool paused = c.signal != Signal::Noise && (i % (on + off)) >= on;
        s.x[i] = paused ? v * pauseLevel : v;
    }
    const size_t taps = std::max<size_t>(1, static_cast<size_t>(c.n) * 3 / 4);
    const size_t bulk = taps / 8;
    std::vector<double> h(taps, 0.0);
    h[bulk] = 0.6;
    for (size_t k = bulk + 1; k < taps; ++k) {
        h[k] = 0.3 * noise.next() *
               std::exp(-6.9 * static_cast<double>(k - bulk) / static_cast<double>(taps - bulk));
    }
    for (size_t i = 0; i < total; ++i) {
        double y = 0.0;
        for (size_t k = 0; k < taps && k <= i; ++k) y += h[k] * s.x[i - k];
        // In pauses of Pauses the near end's noise goes on; in those of Hushed it drops too.
        const bool hushed = c.signal == Signal::Hushed && (i % (on + off)) >= on;
        s.d[i] = y + 0.003 * noise.next() * (hushed ? pauseLevel : 1.0);
    }
    return s;
}

// The samples of one pin type: each value scaled to a fraction of the type's range and rounded
// for the integer types.
template <typename T>
std::vector<uint8_t> pinBytes(const std::vector<double>& v, double scale) {
    std::vector<T> samples(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        const double s = v[i] * scale;
        samples[i] = std::is_integral_v<T> ? static_cast<T>(std::lround(s)) : static_cast<T>(s);
    }
    return bytesOf(samples);
}

std::vector<uint8_t> toPin(int32_t flags, const std::vector<double>& v) {
    if ((flags & FMT_INT8) != 0) return pinBytes<int8_t>(v, 60.0);
    if ((flags & FMT_INT16) != 0) return pinBytes<int16_t>(v, 12000.0);
    if ((flags & FMT_INT32) != 0) return pinBytes<int32_t>(v, 8e8);
    if ((flags & FMT_FLOAT32) != 0) return pinBytes<float>(v, 1.0);
    return pinBytes<double>(v, 1.0);
}

struct RunDigest {
    uint64_t error;
    uint64_t taps;
};

// The case block by block through the module, as a host streams it.
RunDigest runThroughModule(const DigestCase& c, const Signals& s) {
    EffectHarness engine(c.flags, c.n);
    engine.host().logging = false;
    engine.setMu(c.mu);
    engine.setDelay(c.delay);
    engine.setTapsOutput(c.tapsPin);
    engine.start();
    const std::vector<uint8_t> x = toPin(c.flags, s.x);
    const std::vector<uint8_t> d = toPin(c.flags, s.d);
    const size_t blockBytes = qbhost::sampleBytes(c.flags) * static_cast<size_t>(c.n);
    std::vector<uint8_t> error(blockBytes);
    std::vector<double> taps(static_cast<size_t>(c.n));
    Hash errorHash, tapsHash;
    for (int32_t b = 0; b < c.blocks; ++b) {
        if (b == c.resetBeforeBlock) engine.requestReset();
        const size_t at = static_cast<size_t>(b) * blockBytes;
        std::fill(error.begin(), error.end(), uint8_t{0xA5});
        engine.process(x.data() + at, d.data() + at, error.data(),
                       c.tapsPin ? taps.data() : nullptr);
        errorHash.add(error.data(), error.size());
        if (c.tapsPin) tapsHash.add(taps.data(), taps.size() * sizeof(double));
    }
    engine.stop();
    return {errorHash.value(), tapsHash.value()};
}

const Digest* find(const std::vector<Digest>& table, const char* caseName, Isa isa) {
    for (const Digest& digest : table) {
        if (digest.isa == isa && std::strcmp(digest.caseName, caseName) == 0) return &digest;
    }
    return nullptr;
}

const Digest* recorded(const char* caseName, Isa isa) {
    const Digest* dll = moduleIsRealDll() ? find(kDllDigests, caseName, isa) : nullptr;
    return dll != nullptr ? dll : find(kDigests, caseName, isa);
}

// Natively the module is linked into this program, so forcing the kernel set here forces the
// module's; the DLL under Wine keeps the set it chose, the widest the processor runs.
std::vector<Isa> kernelSetsToCheck() {
    if (moduleIsRealDll()) return {widestIsa()};
    return supportedIsas();
}

class ModuleDigests : public ::testing::TestWithParam<Isa> {
  protected:
    void SetUp() override {
        const std::vector<Isa> sets = kernelSetsToCheck();
        if (std::find(sets.begin(), sets.end(), GetParam()) == sets.end()) {
            skipped_ = true;
            return;
        }
        if (!moduleIsRealDll()) {
            ASSERT_TRUE(selectIsa(GetParam()));
        }
    }
    void TearDown() override {
        if (!moduleIsRealDll()) selectIsa(widestIsa());
    }
    bool skipped_ = false;
};

TEST_P(ModuleDigests, EveryCaseGivesItsRecordedErrorAndTaps) {
    if (skipped_) GTEST_SKIP() << isaTestName(GetParam()) << " is not run here";
    const Isa isa = GetParam();
    for (const DigestCase& c : digestCases()) {
        SCOPED_TRACE(c.name);
        const Signals signals = makeSignals(c);
        const RunDigest got = runThroughModule(c, signals);
        const Digest* want = recorded(c.name, isa);
        const bool same = want != nullptr && want->error == got.error && want->taps == got.taps;
        if (!same) {
            std::printf("    {\"%s\", Isa::%s, 0x%016" PRIx64 "ull, 0x%016" PRIx64 "ull},\n",
                        c.name, isaTestName(isa).c_str(), got.error, got.taps);
        }
        if (want == nullptr) {
            ADD_FAILURE() << "no digest recorded";
            continue;
        }
        EXPECT_EQ(got.error, want->error) << "error digest";
        EXPECT_EQ(got.taps, want->taps) << "taps digest";
    }
}

INSTANTIATE_TEST_SUITE_P(KernelSets, ModuleDigests,
                         ::testing::Values(Isa::Scalar, Isa::Sse2, Isa::Avx2), IsaPrinter());

// The digests hold the filter's arithmetic, not its recovery rules: on these cases the engine
// never resets itself, so a change to those rules that leaves ordinary runs alone keeps them.
TEST(ModuleDigestCases, NoCaseTripsARecoveryRule) {
    for (const DigestCase& c : digestCases()) {
        SCOPED_TRACE(c.name);
        const Signals s = makeSignals(c);
        AdaptiveFilter filter;
        ASSERT_TRUE(filter.start(c.n, c.mu, c.delay));
        std::vector<double> error(static_cast<size_t>(c.n));
        for (int32_t b = 0; b < c.blocks; ++b) {
            if (b == c.resetBeforeBlock) filter.requestReset();
            const size_t at = static_cast<size_t>(b) * static_cast<size_t>(c.n);
            filter.process(s.x.data() + at, s.d.data() + at, error.data(), nullptr);
        }
        EXPECT_EQ(filter.selfResets(), 0u);
    }
}

}  // namespace
