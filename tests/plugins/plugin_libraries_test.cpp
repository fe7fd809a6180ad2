// The LADSPA library and the LV2 plugin binary loaded as a host loads them: what they declare,
// the latency they report, and their error stream whatever the host's block sizes, in place
// or not.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <ladspa.h>
#include <lv2/core/lv2.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/lib/echo_scene_builder.h"
#include "host/lib/seeded_random.h"
#include "plugins/common/plugin_instance.h"
#include "plugins/common/streaming_filter.h"

namespace {

class Library {
  public:
    explicit Library(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~Library() {
        if (handle_ != nullptr) dlclose(handle_);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    template <typename Function>
    Function symbol(const char* name) const {
        return handle_ == nullptr ? nullptr : reinterpret_cast<Function>(dlsym(handle_, name));
    }
    bool loaded() const { return handle_ != nullptr; }

  private:
    void* handle_;
};

const Library& ladspaLibrary() {
    static const Library library(QUENBAR_LADSPA_PATH);
    return library;
}
const Library& lv2Library() {
    static const Library library(QUENBAR_LV2_BINARY);
    return library;
}

std::vector<const LADSPA_Descriptor*> ladspaDescriptors() {
    const auto entry = ladspaLibrary().symbol<LADSPA_Descriptor_Function>("ladspa_descriptor");
    std::vector<const LADSPA_Descriptor*> all;
    if (entry == nullptr) return all;
    for (unsigned long i = 0; const LADSPA_Descriptor* d = entry(i); ++i) all.push_back(d);
    return all;
}

std::vector<const LV2_Descriptor*> lv2Descriptors() {
    const auto entry = lv2Library().symbol<LV2_Descriptor_Function>("lv2_descriptor");
    std::vector<const LV2_Descriptor*> all;
    if (entry == nullptr) return all;
    for (uint32_t i = 0; const LV2_Descriptor* d = entry(i); ++i) all.push_back(d);
    return all;
}

// A two-channel test signal in float, as a host hands it over.
struct Signal {
    std::vector<float> x, d;
};
Signal echoSignal(size_t frames) {
    qbhost::SeededRandom random(11);
    const std::vector<double> far = qbhost::whiteNoise(random, frames, 0.1);
    const std::vector<double> path = {0.0, 0.0, 0.0, 0.0, 0.0, 0.6, 0.0, 0.0, 0.0, -0.3};
    const std::vector<double> mic = qbhost::microphone(
        qbhost::convolve(far, path), {}, qbhost::whiteNoise(random, frames, 1e-4), false);
    return {std::vector<float>(far.begin(), far.end()), std::vector<float>(mic.begin(), mic.end())};
}

// The adapter on the same floats: what every plugin run must give.
std::vector<float> expectedError(const Signal& s, const FilterConfig& config) {
    StreamingFilter filter;
    EXPECT_TRUE(filter.allocate(config));
    std::vector<float> error(s.x.size());
    filter.process(s.x.data(), s.d.data(), error.data(), s.x.size());
    return error;
}

// The plugins in the libraries' order: the filter per length, its 1024 alias, the echo
// cancellers (the robust control in blocks of 256).
struct Expected {
    const char* label;
    const char* uri;
    int32_t length;
    int32_t latency;
    StepControl control;
};
constexpr Expected kExpected[] = {
    {"quenbar_fdaf_256", "urn:quenbar:fdaf-256", 256, 256, StepControl::Module},
    {"quenbar_fdaf_1024", "urn:quenbar:fdaf-1024", 1024, 1024, StepControl::Module},
    {"quenbar_fdaf_4096", "urn:quenbar:fdaf-4096", 4096, 4096, StepControl::Module},
    {"quenbar_fdaf_16384", "urn:quenbar:fdaf-16384", 16384, 16384, StepControl::Module},
    {"quenbar_fdaf_65536", "urn:quenbar:fdaf-65536", 65536, 65536, StepControl::Module},
    {"quenbar_fdaf", "urn:quenbar:fdaf", 1024, 1024, StepControl::Module},
    {"quenbar_aec_1024", "urn:quenbar:aec-1024", 1024, 256, StepControl::Robust},
    {"quenbar_aec_4096", "urn:quenbar:aec-4096", 4096, 256, StepControl::Robust},
    {"quenbar_aec_16384", "urn:quenbar:aec-16384", 16384, 256, StepControl::Robust},
};
constexpr size_t kPlugins = std::size(kExpected);

// What plugin i runs at a host's rate, with the step size the control port holds.
FilterConfig configOf(const Expected& e, double rate) {
    return FilterConfig{.length = e.length,
                        .partition = e.latency,
                        .stepSize = double{0.3f},
                        .control = e.control,
                        .sampleRate = rate};
}

// Drives one plugin instance through either interface; controls as a host holds them.
struct Controls {
    float stepSize = 0.3f, delay = 0.0f, reset = 0.0f, latency = -1.0f;
};

struct RunResult {
    std::vector<float> error;
    float latency;
};

template <typename Connect, typename RunFn>
RunResult drive(const Signal& s, const std::vector<size_t>& sizes, bool inPlace, Connect connect,
                RunFn run) {
    Controls controls;
    std::vector<float> x(8192), d(8192), e(8192);
    connect(kPortSource, x.data());
    connect(kPortTarget, d.data());
    connect(kPortError, inPlace ? x.data() : e.data());
    connect(kPortStepSize, &controls.stepSize);
    connect(kPortDelay, &controls.delay);
    connect(kPortReset, &controls.reset);
    connect(kPortLatency, &controls.latency);
    RunResult result{std::vector<float>(s.x.size()), 0.0f};
    size_t done = 0;
    for (size_t i = 0; done < s.x.size(); ++i) {
        const size_t count = std::min(sizes[i % sizes.size()], s.x.size() - done);
        std::copy_n(s.x.begin() + static_cast<std::ptrdiff_t>(done), count, x.begin());
        std::copy_n(s.d.begin() + static_cast<std::ptrdiff_t>(done), count, d.begin());
        run(count);
        const float* out = inPlace ? x.data() : e.data();
        std::copy_n(out, count, result.error.begin() + static_cast<std::ptrdiff_t>(done));
        done += count;
    }
    result.latency = controls.latency;
    return result;
}

// One plugin of the catalogue through either interface, for the cases both must pass alike.
enum class Interface { Ladspa, Lv2 };

struct AnyPlugin {
    std::string name;  // the LADSPA label or the LV2 URI
    std::function<void*(double rate)> instantiate;
    std::function<void(void*, uint32_t, float*)> connect;
    std::function<void(void*)> activate;
    std::function<void(void*)> deactivate;
    std::function<void(void*, size_t)> run;
    std::function<void(void*)> cleanup;
};

AnyPlugin pluginOf(Interface kind, size_t index) {
    if (kind == Interface::Ladspa) {
        const LADSPA_Descriptor* d = ladspaDescriptors().at(index);
        return {d->Label,
                [=](double rate) { return d->instantiate(d, static_cast<unsigned long>(rate)); },
                [=](void* h, uint32_t p, float* data) { d->connect_port(h, p, data); },
                [=](void* h) { d->activate(h); },
                [=](void* h) {
                    if (d->deactivate != nullptr) d->deactivate(h);
                },
                [=](void* h, size_t frames) { d->run(h, static_cast<unsigned long>(frames)); },
                [=](void* h) { d->cleanup(h); }};
    }
    const LV2_Descriptor* d = lv2Descriptors().at(index);
    return {
        d->URI,
        [=](double rate) { return d->instantiate(d, rate, "/nowhere/", nullptr); },
        [=](void* h, uint32_t p, float* data) { d->connect_port(h, p, static_cast<void*>(data)); },
        [=](void* h) { d->activate(h); },
        [=](void* h) { d->deactivate(h); },
        [=](void* h, size_t frames) { d->run(h, static_cast<uint32_t>(frames)); },
        [=](void* h) { d->cleanup(h); }};
}

// The first plugin (256 taps) through each interface.
std::vector<AnyPlugin> anyPlugins() {
    return {pluginOf(Interface::Ladspa, 0), pluginOf(Interface::Lv2, 0)};
}

std::vector<size_t> hostSizes(unsigned seed) {
    qbhost::SeededRandom random(seed);
    std::vector<size_t> sizes(32);
    for (size_t& s : sizes) s = 1 + random.index(8192);
    return sizes;
}

struct BlockCase {
    const char* name;
    std::vector<size_t> sizes;
    bool inPlace;
};
std::vector<BlockCase> blockCases() {
    return {{"1", {1}, false},
            {"7", {7}, false},
            {"64", {64}, true},
            {"1000", {1000}, false},
            {"8192", {8192}, true},
            {"varying", hostSizes(5), false},
            {"varying, in place", hostSizes(6), true}};
}

TEST(LadspaLibrary, DeclaresOnePluginPerLengthWithThePortsInOrder) {
    ASSERT_TRUE(ladspaLibrary().loaded()) << dlerror();
    const auto all = ladspaDescriptors();
    ASSERT_EQ(all.size(), kPlugins);
    const char* names[] = {"Source", "Target", "Error", "Step size", "Delay", "Reset", "latency"};
    const LADSPA_PortDescriptor kinds[] = {
        LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO,   LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO,
        LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO,  LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL,
        LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL, LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL,
        LADSPA_PORT_OUTPUT | LADSPA_PORT_CONTROL};
    for (size_t i = 0; i < all.size(); ++i) {
        const LADSPA_Descriptor& d = *all[i];
        SCOPED_TRACE(kExpected[i].label);
        EXPECT_STREQ(d.Label, kExpected[i].label);
        // The ids after 4870 .. 4875, in the libraries' order.
        EXPECT_EQ(d.UniqueID, 4870 + i);
        EXPECT_FALSE(LADSPA_IS_INPLACE_BROKEN(d.Properties));
        for (size_t j = 0; j < i; ++j) EXPECT_NE(d.UniqueID, all[j]->UniqueID);
        ASSERT_EQ(d.PortCount, 7u);
        for (unsigned long p = 0; p < d.PortCount; ++p) {
            EXPECT_STREQ(d.PortNames[p], names[p]);
            EXPECT_EQ(d.PortDescriptors[p], kinds[p]);
            if (LADSPA_IS_PORT_CONTROL(d.PortDescriptors[p])) {
                EXPECT_TRUE(LADSPA_IS_HINT_HAS_DEFAULT(d.PortRangeHints[p].HintDescriptor)) << p;
            }
        }
        const LADSPA_PortRangeHint* h = d.PortRangeHints;
        // The step size: 0 ... 1, LADSPA's low default (0.25, the nearest it has to 0.3).
        EXPECT_TRUE(LADSPA_IS_HINT_DEFAULT_LOW(h[kPortStepSize].HintDescriptor));
        EXPECT_EQ(h[kPortStepSize].LowerBound, 0.0f);
        EXPECT_EQ(h[kPortStepSize].UpperBound, 1.0f);
        EXPECT_TRUE(LADSPA_IS_HINT_INTEGER(h[kPortDelay].HintDescriptor));
        EXPECT_TRUE(LADSPA_IS_HINT_DEFAULT_0(h[kPortDelay].HintDescriptor));
        EXPECT_EQ(h[kPortDelay].UpperBound, 10.0f);
        EXPECT_TRUE(LADSPA_IS_HINT_TOGGLED(h[kPortReset].HintDescriptor));
        EXPECT_TRUE(LADSPA_IS_HINT_DEFAULT_0(h[kPortReset].HintDescriptor));
    }
}

TEST(Lv2Plugin, OffersTheUrisAndNeedsNoFeatures) {
    ASSERT_TRUE(lv2Library().loaded()) << dlerror();
    const auto all = lv2Descriptors();
    ASSERT_EQ(all.size(), kPlugins);
    for (size_t i = 0; i < all.size(); ++i) {
        const LV2_Descriptor& d = *all[i];
        SCOPED_TRACE(kExpected[i].uri);
        EXPECT_EQ(std::string(d.URI), kExpected[i].uri);
        const LV2_Feature* none[] = {nullptr};
        LV2_Handle h = d.instantiate(&d, 48000.0, "/nowhere/", none);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(d.extension_data("http://lv2plug.in/ns/ext/worker#interface"), nullptr);
        d.cleanup(h);
    }
}

// Every plugin of both libraries runs, reports its latency, puts out nothing but zeros inside
// it and the adapter's stream after it.
TEST(PluginLibraries, EveryPluginRunsAndReportsItsLatency) {
    ASSERT_EQ(ladspaDescriptors().size(), kPlugins);
    ASSERT_EQ(lv2Descriptors().size(), kPlugins);
    const struct {
        Interface kind;
        size_t frames;
        size_t block;
        bool inPlace;
        int32_t longestCompared;  // beyond this length only the latency and the zeros
    } cases[] = {
        {Interface::Ladspa, 3000, 1000, false, 65536},
        {Interface::Lv2, 70000, 4096, true, 16384},
    };
    for (const auto& c : cases) {
        const Signal s = echoSignal(c.frames);
        for (size_t i = 0; i < kPlugins; ++i) {
            const AnyPlugin p = pluginOf(c.kind, i);
            SCOPED_TRACE(p.name);
            void* h = p.instantiate(48000.0);
            ASSERT_NE(h, nullptr);
            p.activate(h);
            const RunResult run = drive(
                s, {c.block}, c.inPlace,
                [&](uint32_t port, float* data) { p.connect(h, port, data); },
                [&](size_t frames) { p.run(h, frames); });
            p.deactivate(h);
            p.activate(h);  // activating again after a run is allowed
            p.deactivate(h);
            p.cleanup(h);
            EXPECT_EQ(run.latency, static_cast<float>(kExpected[i].latency));
            const auto latency = static_cast<size_t>(kExpected[i].latency);
            for (size_t k = 0; k < std::min(c.frames, latency); ++k) {
                ASSERT_EQ(run.error[k], 0.0f) << k;
            }
            if (kExpected[i].length <= c.longestCompared) {
                EXPECT_EQ(run.error, expectedError(s, configOf(kExpected[i], 48000.0)));
            }
        }
    }
}

// Whatever blocks the host runs, in place or not, activated at the first run: the same stream.
TEST(PluginLibraries, AnyHostBlockSizesGiveTheSameErrorStream) {
    ASSERT_EQ(ladspaDescriptors().size(), kPlugins);
    ASSERT_EQ(lv2Descriptors().size(), kPlugins);
    const Signal s = echoSignal(30000);
    for (const Interface kind : {Interface::Ladspa, Interface::Lv2}) {
        for (const size_t plugin : {size_t{0}, size_t{6}}) {  // 256 taps; the 1024-tap canceller
            const AnyPlugin p = pluginOf(kind, plugin);
            const std::vector<float> expected =
                expectedError(s, configOf(kExpected[plugin], 44100.0));
            for (const BlockCase& c : blockCases()) {
                SCOPED_TRACE(p.name + ", blocks of " + c.name);
                void* h = p.instantiate(44100.0);
                ASSERT_NE(h, nullptr);
                bool activated = false;
                const RunResult run = drive(
                    s, c.sizes, c.inPlace,
                    [&](uint32_t port, float* data) { p.connect(h, port, data); },
                    [&](size_t frames) {
                        if (!activated) p.activate(h);
                        activated = true;
                        p.run(h, frames);
                    });
                p.cleanup(h);
                EXPECT_EQ(run.error, expected);
                EXPECT_EQ(run.latency, static_cast<float>(kExpected[plugin].latency));
            }
        }
    }
}

// The controls through one plugin: step size each run, Delay at activation, Reset on turning
// on.
void checkControls(const AnyPlugin& p) {
    const Signal s = echoSignal(256 * 12);
    struct Case {
        const char* name;
        float stepSize, delay;
        bool resetAt5;
    };
    auto runWith = [&](const Case& c) {
        void* h = p.instantiate(44100.0);
        Controls controls;
        controls.stepSize = c.stepSize;
        controls.delay = c.delay;
        std::vector<float> x = s.x, dd = s.d, e(s.x.size());
        p.connect(h, kPortSource, x.data());
        p.connect(h, kPortTarget, dd.data());
        p.connect(h, kPortError, e.data());
        p.connect(h, kPortStepSize, &controls.stepSize);
        p.connect(h, kPortDelay, &controls.delay);
        p.connect(h, kPortReset, &controls.reset);
        p.connect(h, kPortLatency, &controls.latency);
        p.activate(h);
        for (size_t b = 0; b < 12; ++b) {
            if (c.resetAt5) controls.reset = b == 5 || b == 6 ? 1.0f : 0.0f;
            p.connect(h, kPortSource, x.data() + b * 256);
            p.connect(h, kPortTarget, dd.data() + b * 256);
            p.connect(h, kPortError, e.data() + b * 256);
            p.run(h, 256);
        }
        p.cleanup(h);
        return e;
    };
    const auto plain = runWith({"plain", 0.3f, 0.0f, false});
    // Block k's error comes out during block k + 1.
    auto blockOf = [](const std::vector<float>& e, size_t k) {
        return std::vector<float>(e.begin() + static_cast<std::ptrdiff_t>((k + 1) * 256),
                                  e.begin() + static_cast<std::ptrdiff_t>((k + 2) * 256));
    };
    auto dBlock = [&](size_t k) {
        return std::vector<float>(s.d.begin() + static_cast<std::ptrdiff_t>(k * 256),
                                  s.d.begin() + static_cast<std::ptrdiff_t>((k + 1) * 256));
    };
    const auto reset = runWith({"reset", 0.3f, 0.0f, true});
    EXPECT_EQ(blockOf(reset, 4), blockOf(plain, 4));
    EXPECT_EQ(blockOf(reset, 5), std::vector<float>(256, 0.0f));  // the reset block
    EXPECT_EQ(blockOf(reset, 6), dBlock(6));  // from nothing; held on, no second reset
    EXPECT_NE(blockOf(reset, 7), dBlock(7));

    // Delay 2: blocks 0 to 2 run with zero weights, the third is the first adapted.
    const auto delayed = runWith({"delay 2", 0.3f, 2.0f, false});
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(blockOf(delayed, k), dBlock(k)) << k;
    EXPECT_NE(blockOf(delayed, 3), dBlock(3));
    // Out-of-range values are held to the ranges: delay 99 is 10.
    EXPECT_EQ(runWith({"delay 99", 0.3f, 99.0f, false}), runWith({"delay 10", 0.3f, 10.0f, false}));

    // Step size 0: nothing adapts, the error is the microphone.
    const auto still = runWith({"mu 0", 0.0f, 0.0f, false});
    for (size_t k = 0; k < 10; ++k) EXPECT_EQ(blockOf(still, k), dBlock(k)) << k;
    EXPECT_EQ(runWith({"mu 7", 7.0f, 0.0f, false}), runWith({"mu 1", 1.0f, 0.0f, false}));
    // The rest of the documented rule: below the range is its low end (a negative delay would
    // never adapt), and a step size that is not finite leaves the one the plugin has: the
    // default 0.3 as a double, which the float port's 0.3f misses by 1.2e-8.
    EXPECT_EQ(runWith({"mu -0.5", -0.5f, 0.0f, false}), still);
    EXPECT_EQ(runWith({"delay -3", 0.3f, -3.0f, false}), plain);
    const auto unset = runWith({"mu NaN", std::numeric_limits<float>::quiet_NaN(), 0.0f, false});
    EXPECT_NE(unset, still);
    for (size_t i = 0; i < plain.size(); ++i) ASSERT_NEAR(unset[i], plain[i], 1e-5f) << i;
}

TEST(PluginControls, StepSizeDelayAndResetActAsDeclared) {
    for (const AnyPlugin& p : anyPlugins()) {
        SCOPED_TRACE(p.name);
        checkControls(p);
    }
}

// The control ports of one connection, in memory of their own.
struct ControlMemory {
    float values[kPortCount] = {};
    void connectTo(const AnyPlugin& p, void* h) {
        for (const uint32_t port : {kPortStepSize, kPortDelay, kPortReset, kPortLatency}) {
            p.connect(h, port, &values[port]);
        }
    }
};

// Runs the whole signal in host blocks of 256 with the audio ports connected to its buffers.
std::vector<float> runAudio(const AnyPlugin& p, void* h, const Signal& s) {
    std::vector<float> x = s.x, d = s.d, e(s.x.size());
    for (size_t at = 0; at < s.x.size(); at += 256) {
        p.connect(h, kPortSource, x.data() + at);
        p.connect(h, kPortTarget, d.data() + at);
        p.connect(h, kPortError, e.data() + at);
        p.run(h, std::min<size_t>(256, s.x.size() - at));
    }
    return e;
}

// The adapter's stream with an adaptation delay, as the plugins must give it.
std::vector<float> expectedDelayed(const Signal& s, int32_t delay) {
    StreamingFilter filter;
    EXPECT_TRUE(filter.allocate(256, double{0.3f}, delay));
    std::vector<float> error(s.x.size());
    filter.process(s.x.data(), s.d.data(), error.data(), s.x.size());
    return error;
}

// lilv's order: every port connected to null, activate, then the real buffers. The Delay
// control is taken at the first run, so the delay the host set applies (it was read in
// activate, from nowhere, and ignored).
TEST(PluginPorts, TheDelayIsTakenAtTheFirstRunAfterActivation) {
    const Signal s = echoSignal(256 * 12);
    for (const AnyPlugin& p : anyPlugins()) {
        for (const float delay : {0.0f, 5.0f}) {
            SCOPED_TRACE(std::string(p.name) + ", delay " + std::to_string(delay));
            void* h = p.instantiate(48000.0);
            ASSERT_NE(h, nullptr);
            for (uint32_t port = 0; port < kPortCount; ++port) p.connect(h, port, nullptr);
            p.activate(h);
            ControlMemory controls;
            controls.values[kPortStepSize] = 0.3f;
            controls.values[kPortDelay] = delay;
            controls.connectTo(p, h);
            const std::vector<float> error = runAudio(p, h, s);
            p.cleanup(h);
            EXPECT_EQ(error, expectedDelayed(s, static_cast<int32_t>(delay)));
            EXPECT_EQ(controls.values[kPortLatency], 256.0f);
        }
    }
}

// activate touches no port memory: the controls a host connected before it may be gone (freed
// in the second half, which the sanitizer tree checks), and the stream after it takes the
// controls connected after it.
TEST(PluginPorts, ActivateTouchesNoPortMemory) {
    const Signal s = echoSignal(256 * 12);
    for (const AnyPlugin& p : anyPlugins()) {
        SCOPED_TRACE(p.name);
        void* h = p.instantiate(48000.0);
        ASSERT_NE(h, nullptr);
        p.activate(h);
        // Memory kept alive, its contents what a stale pointer would find.
        auto before = std::make_unique<ControlMemory>();
        before->values[kPortStepSize] = 0.3f;
        before->connectTo(p, h);
        runAudio(p, h, s);
        before->values[kPortDelay] = 7.0f;
        before->values[kPortLatency] = -5.0f;
        p.activate(h);
        EXPECT_EQ(before->values[kPortLatency], -5.0f) << "activate wrote the old latency port";
        ControlMemory after;
        after.values[kPortStepSize] = 0.3f;
        after.values[kPortDelay] = 2.0f;
        after.connectTo(p, h);
        EXPECT_EQ(runAudio(p, h, s), expectedDelayed(s, 2)) << "the old Delay port was read";
        // Memory freed before the activation: only a sanitizer sees a touch, and fails on it.
        before->connectTo(p, h);
        runAudio(p, h, s);
        before.reset();
        p.activate(h);
        after.connectTo(p, h);
        EXPECT_EQ(runAudio(p, h, s), expectedDelayed(s, 2));
        EXPECT_EQ(after.values[kPortLatency], 256.0f);
        p.cleanup(h);
    }
}

// Finite input gives finite output, whatever it holds: a burst at the top of float's range (of
// alternating sign, so that the filter's prediction can add to it) never comes out as an
// infinity, and the filter is back within the signal's own range a few blocks after it.
TEST(PluginOutput, FiniteInputGivesFiniteOutput) {
    Signal s = echoSignal(256 * 200);
    const float largest = std::numeric_limits<float>::max();
    float peak = 0.0f;
    for (const float v : s.d) peak = std::max(peak, std::fabs(v));
    const size_t begin = 256 * 60 + 30;
    for (size_t k = begin; k < begin + 100; ++k) s.d[k] = k % 2 == 0 ? largest : -largest;
    for (const AnyPlugin& p : anyPlugins()) {
        SCOPED_TRACE(p.name);
        void* h = p.instantiate(48000.0);
        ASSERT_NE(h, nullptr);
        p.activate(h);
        ControlMemory controls;
        controls.values[kPortStepSize] = 0.3f;
        controls.connectTo(p, h);
        const std::vector<float> error = runAudio(p, h, s);
        p.cleanup(h);
        size_t nonFinite = 0;
        for (const float e : error) nonFinite += std::isfinite(e) ? 0 : 1;
        EXPECT_EQ(nonFinite, 0u);
        // The error comes N = 256 samples late; the level the burst raised holds for 8192
        // samples after it, then the filter resets.
        const size_t back = begin + 100 + 8192 + 3 * 256;
        float after = 0.0f;
        for (size_t k = back; k < error.size(); ++k) after = std::max(after, std::fabs(error[k]));
        EXPECT_LE(after, peak);
    }
}

}  // namespace
