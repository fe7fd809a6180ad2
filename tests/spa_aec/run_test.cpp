// The plugin's run as the echo-cancel module calls it: one filter per channel pair, each equal
// to the engine run offline on the same samples, whatever block sizes come; pauses that keep
// the filters; the heap left alone; finite output whatever comes in.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/lib/echo_scene_builder.h"
#include "host/lib/module_loader.h"
#include "host/lib/seeded_random.h"
#include "host/validate/allocation_counter.h"
#include "plugins/spa_aec/aec_settings.h"
#include "plugins/spa_aec/echo_path_filter.h"
#include "tests/spa_aec/loaded_plugin.h"

namespace {

constexpr uint32_t kRate = 48000;
const std::map<std::string, std::string> kArgs = {{"quenbar.length", "1024"},
                                                  {"quenbar.partition", "256"}};
AecSettings settingsOfArgs() {
    AecSettings s;
    s.length = 1024;
    s.partition = 256;
    return s;
}
constexpr uint32_t kBlock = 256;

// One channel pair: noise at the far end, its echo through a path of its own plus a little
// noise at the microphone, and a near-end burst, so that every pair's filter differs.
struct PairSignal {
    std::vector<float> far, mic;
};
PairSignal pairSignal(uint32_t channel, size_t samples) {
    qbhost::SeededRandom random(100 + channel);
    const std::vector<double> path = qbhost::roomResponse(
        {.bulkDelay = 20 + 7 * channel, .decaySamples = 48, .direct = 0.3, .tail = 0.3}, random);
    const std::vector<double> far = qbhost::whiteNoise(random, samples, 0.1);
    // The near-end burst: 2000 samples from the middle on.
    std::vector<double> talk(samples, 0.0);
    const std::vector<double> burst = qbhost::whiteNoise(random, 2000, 0.05);
    std::copy(
        burst.begin(),
        burst.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(2000, samples - samples / 2)),
        talk.begin() + static_cast<std::ptrdiff_t>(samples / 2));
    const std::vector<double> mic = qbhost::microphone(
        qbhost::convolve(far, path), talk, qbhost::whiteNoise(random, samples, 1e-4), false);
    return {std::vector<float>(far.begin(), far.end()), std::vector<float>(mic.begin(), mic.end())};
}

// The engine offline: blocks of the partition from the first sample, as floats out.
std::vector<float> offline(const PairSignal& s) {
    EchoPathFilter filter;
    EXPECT_TRUE(filter.start(settingsOfArgs(), kRate));
    std::vector<double> far(kBlock), mic(kBlock), error(kBlock);
    std::vector<float> out(s.mic.size());
    for (size_t begin = 0; begin + kBlock <= s.mic.size(); begin += kBlock) {
        for (size_t k = 0; k < kBlock; ++k) {
            far[k] = static_cast<double>(s.far[begin + k]);
            mic[k] = static_cast<double>(s.mic[begin + k]);
        }
        filter.process(far.data(), mic.data(), error.data());
        for (size_t k = 0; k < kBlock; ++k) out[begin + k] = static_cast<float>(error[k]);
    }
    return out;
}

// What the output stream must be for these call sizes: the offline errors in order, with the
// zeros a call inserts when the samples it leaves gathered outnumber those still owed.
std::vector<float> expectedStream(const std::vector<float>& errors,
                                  const std::vector<uint32_t>& calls) {
    std::deque<float> owed;
    std::vector<float> stream;
    size_t in = 0;
    size_t computed = 0;
    size_t lag = 0;
    for (uint32_t n : calls) {
        const size_t remainder = (in + n) % kBlock;
        if (remainder > lag) {
            owed.insert(owed.end(), remainder - lag, 0.0f);
            lag = remainder;
        }
        in += n;
        for (; computed + kBlock <= in; computed += kBlock) {
            owed.insert(owed.end(), errors.begin() + static_cast<std::ptrdiff_t>(computed),
                        errors.begin() + static_cast<std::ptrdiff_t>(computed + kBlock));
        }
        for (uint32_t k = 0; k < n; ++k) {
            stream.push_back(owed.front());
            owed.pop_front();
        }
    }
    return stream;
}

// Runs `channels` pairs through one handle with these call sizes; out[c] is channel c's stream.
std::vector<std::vector<float>> runPlugin(AecHandle& handle, const std::vector<PairSignal>& pairs,
                                          const std::vector<uint32_t>& calls, bool inPlace) {
    const size_t channels = pairs.size();
    std::vector<std::vector<float>> outs(channels);
    std::vector<std::vector<float>> mics(channels);
    for (size_t c = 0; c < channels; ++c) {
        mics[c] = pairs[c].mic;
        outs[c].assign(pairs[c].mic.size(), std::numeric_limits<float>::quiet_NaN());
    }
    size_t at = 0;
    for (uint32_t n : calls) {
        std::vector<const float*> rec(channels), play(channels);
        std::vector<float*> out(channels);
        for (size_t c = 0; c < channels; ++c) {
            rec[c] = mics[c].data() + at;
            play[c] = pairs[c].far.data() + at;
            out[c] = inPlace ? mics[c].data() + at : outs[c].data() + at;
        }
        EXPECT_EQ(handle.run(rec, play, out, n), 0);
        at += n;
    }
    if (inPlace) {
        for (size_t c = 0; c < channels; ++c) outs[c].assign(mics[c].begin(), mics[c].end());
    }
    for (auto& o : outs) o.resize(at);
    return outs;
}

struct CallPattern {
    const char* name;
    std::vector<uint32_t> calls;
};

std::vector<CallPattern> callPatterns(size_t samples) {
    const auto blocks = static_cast<uint32_t>(samples / kBlock);
    CallPattern one{"one partition per call", std::vector<uint32_t>(blocks, kBlock)};
    CallPattern several{"4 partitions per call", std::vector<uint32_t>(blocks / 4, 4 * kBlock)};
    // One short call after five whole ones: from there on the output lags by 100 samples.
    CallPattern shortOnce{"one short call", std::vector<uint32_t>(5, kBlock)};
    shortOnce.calls.push_back(100);
    while (shortOnce.calls.size() < blocks - 2) shortOnce.calls.push_back(kBlock);
    // Sizes that leave ever other remainders: the lag only grows, to at most a block less one.
    CallPattern mixed{"mixed sizes", {}};
    const uint32_t sizes[] = {256, 100, 256, 1024, 37, 300, 255, 1, 512, 700, 256, 256, 999};
    size_t total = 0;
    for (size_t i = 0; total + 1024 < samples; ++i) {
        mixed.calls.push_back(sizes[i % std::size(sizes)]);
        total += mixed.calls.back();
    }
    return {one, several, shortOnce, mixed};
}

TEST(SpaAecRun, EveryChannelPairEqualsTheEngineOfflineForAnyCallSizes) {
    const size_t samples = 64 * kBlock;
    for (uint32_t channels : {1u, 2u, 6u}) {
        std::vector<PairSignal> pairs;
        std::vector<std::vector<float>> errors;
        for (uint32_t c = 0; c < channels; ++c) {
            pairs.push_back(pairSignal(c, samples));
            errors.push_back(offline(pairs.back()));
        }
        for (const CallPattern& pattern : callPatterns(samples)) {
            for (bool inPlace : {false, true}) {
                AecHandle handle;
                ASSERT_EQ(handle.init(kArgs, kRate, channels), 0);
                const auto outs = runPlugin(handle, pairs, pattern.calls, inPlace);
                for (uint32_t c = 0; c < channels; ++c) {
                    const std::vector<float> expected = expectedStream(errors[c], pattern.calls);
                    ASSERT_EQ(outs[c].size(), expected.size());
                    size_t differing = 0;
                    for (size_t t = 0; t < expected.size(); ++t) {
                        if (outs[c][t] != expected[t]) ++differing;
                    }
                    EXPECT_EQ(differing, 0u) << channels << " channels, " << pattern.name
                                             << (inPlace ? ", in place" : "") << ", channel " << c;
                }
            }
        }
    }
}

TEST(SpaAecRun, AShortCallDelaysTheOutputByItsRemainderFromThenOn) {
    // The same as above in the issue's own terms, on the closed form: the errors unchanged up
    // to the short call, then 100 zeros, then the errors 100 samples late.
    const size_t samples = 32 * kBlock;
    const PairSignal pair = pairSignal(0, samples);
    const std::vector<float> errors = offline(pair);
    std::vector<uint32_t> calls(5, kBlock);
    calls.push_back(100);
    while (calls.size() < 30) calls.push_back(kBlock);
    AecHandle handle;
    ASSERT_EQ(handle.init(kArgs, kRate, 1), 0);
    const auto out = runPlugin(handle, {pair}, calls, false)[0];
    const size_t shortCall = 5 * kBlock;
    for (size_t t = 0; t < out.size(); ++t) {
        const float expected = t < shortCall         ? errors[t]
                               : t < shortCall + 100 ? 0.0f
                                                     : errors[t - 100];
        ASSERT_EQ(out[t], expected) << "sample " << t;
    }
}

TEST(SpaAecRun, APauseKeepsEveryFilter) {
    // Long enough (2.1 s) for the robust control's output filter to have taken a copy.
    const size_t samples = 400 * kBlock;
    std::vector<PairSignal> pairs = {pairSignal(0, samples), pairSignal(1, samples)};
    const std::vector<uint32_t> calls(samples / kBlock, kBlock);
    const std::vector<uint32_t> firstHalf(calls.begin(), calls.begin() + 200);

    AecHandle unbroken;
    ASSERT_EQ(unbroken.init(kArgs, kRate, 2), 0);
    ASSERT_EQ(unbroken.activate(), 0);
    const auto whole = runPlugin(unbroken, pairs, calls, false);

    AecHandle paused;
    ASSERT_EQ(paused.init(kArgs, kRate, 2), 0);
    ASSERT_EQ(paused.activate(), 0);
    std::vector<PairSignal> firstPairs, secondPairs;
    for (const PairSignal& p : pairs) {
        const auto half = static_cast<std::ptrdiff_t>(samples / 2);
        firstPairs.push_back(
            {{p.far.begin(), p.far.begin() + half}, {p.mic.begin(), p.mic.begin() + half}});
        secondPairs.push_back(
            {{p.far.begin() + half, p.far.end()}, {p.mic.begin() + half, p.mic.end()}});
    }
    const auto before = runPlugin(paused, firstPairs, firstHalf, false);
    ASSERT_EQ(paused.deactivate(), 0);
    ASSERT_EQ(paused.activate(), 0);
    const auto after = runPlugin(paused, secondPairs, firstHalf, false);

    // A fresh filter on the second half: what a pause that lost the filters would give.
    AecHandle fresh;
    ASSERT_EQ(fresh.init(kArgs, kRate, 2), 0);
    const auto restarted = runPlugin(fresh, secondPairs, firstHalf, false);

    for (size_t c = 0; c < 2; ++c) {
        std::vector<float> joined = before[c];
        joined.insert(joined.end(), after[c].begin(), after[c].end());
        EXPECT_EQ(joined, whole[c]) << "channel " << c;
        EXPECT_NE(after[c], restarted[c]) << "channel " << c;
    }
}

// The module runs the plugin on silence until the streams are linked; the recording that the
// daemon test compares with the engine offline starts somewhere in that silence. Silent blocks
// must therefore leave every filter as it was.
TEST(SpaAecRun, SilentBlocksBeforeTheSignalChangeNothing) {
    const size_t samples = 48 * kBlock;
    const PairSignal pair = pairSignal(3, samples);
    const std::vector<uint32_t> calls(samples / kBlock, kBlock);
    AecHandle fresh;
    ASSERT_EQ(fresh.init(kArgs, kRate, 1), 0);
    const auto expected = runPlugin(fresh, {pair}, calls, false)[0];

    for (size_t silentBlocks : {1u, 7u, 200u}) {
        PairSignal late{std::vector<float>(silentBlocks * kBlock, 0.0f),
                        std::vector<float>(silentBlocks * kBlock, 0.0f)};
        late.far.insert(late.far.end(), pair.far.begin(), pair.far.end());
        late.mic.insert(late.mic.end(), pair.mic.begin(), pair.mic.end());
        AecHandle handle;
        ASSERT_EQ(handle.init(kArgs, kRate, 1), 0);
        const auto out = runPlugin(
            handle, {late}, std::vector<uint32_t>(late.mic.size() / kBlock, kBlock), false)[0];
        const std::vector<float> afterSilence(
            out.begin() + static_cast<std::ptrdiff_t>(silentBlocks * kBlock), out.end());
        EXPECT_EQ(afterSilence, expected) << silentBlocks << " silent blocks";
    }
}

TEST(SpaAecRun, RunAllocatesNothing) {
    ASSERT_TRUE(
        qbvalidate::watchModuleAllocations(*qbhost::Module::fromEntryPoints(nullptr, nullptr)));
    const size_t samples = 64 * kBlock;
    std::vector<PairSignal> pairs;
    for (uint32_t c = 0; c < 6; ++c) pairs.push_back(pairSignal(c, samples));
    for (const CallPattern& pattern : callPatterns(samples)) {
        AecHandle handle;
        ASSERT_EQ(handle.init(kArgs, kRate, 6), 0);
        std::vector<std::vector<float>> outs(6, std::vector<float>(samples));
        // Every pointer array made before counting starts.
        std::vector<std::vector<const float*>> rec, play;
        std::vector<std::vector<float*>> out;
        size_t at = 0;
        for (uint32_t n : pattern.calls) {
            rec.emplace_back();
            play.emplace_back();
            out.emplace_back();
            for (size_t c = 0; c < 6; ++c) {
                rec.back().push_back(pairs[c].mic.data() + at);
                play.back().push_back(pairs[c].far.data() + at);
                out.back().push_back(outs[c].data() + at);
            }
            at += n;
        }
        ASSERT_EQ(handle.activate(), 0);
        const qbvalidate::AllocationTally before = qbvalidate::allocationTally();
        for (size_t i = 0; i < pattern.calls.size(); ++i) {
            handle.run(rec[i], play[i], out[i], pattern.calls[i]);
        }
        const qbvalidate::AllocationTally after = qbvalidate::allocationTally();
        EXPECT_EQ(after.allocations, before.allocations) << pattern.name;
        EXPECT_EQ(after.releases, before.releases) << pattern.name;
    }
}

TEST(SpaAecRun, OutputIsFiniteWhateverComesIn) {
    const size_t samples = 40 * kBlock;
    PairSignal pair = pairSignal(0, samples);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = std::numeric_limits<float>::max();
    pair.mic[3000] = nan;
    pair.far[3500] = inf;
    pair.mic[4000] = -inf;
    pair.far[4500] = nan;
    for (size_t t = 6000; t < 6600; ++t) pair.mic[t] = t % 2 ? huge : -huge;
    for (size_t t = 8000; t < 8300; ++t) pair.far[t] = t % 3 ? huge : -huge;
    AecHandle handle;
    ASSERT_EQ(handle.init(kArgs, kRate, 1), 0);
    const auto out = runPlugin(handle, {pair}, std::vector<uint32_t>(40, kBlock), false)[0];
    size_t nonFinite = 0;
    for (float e : out) nonFinite += std::isfinite(e) ? 0 : 1;
    EXPECT_EQ(nonFinite, 0u);
}

}  // namespace
