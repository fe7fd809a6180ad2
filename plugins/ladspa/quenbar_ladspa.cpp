// The LADSPA library: one plugin per filter length, quenbar_fdaf_<N>, and quenbar_fdaf for
// 1024 taps.
#include <ladspa.h>

#include <array>
#include <cstdio>

#include "plugin_instance.h"

namespace {

// LADSPA ids of this library: kFirstId + the descriptor's index.
constexpr unsigned long kFirstId = 4870;

constexpr LADSPA_PortDescriptor kPortKinds[kPortCount] = {
    LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO,    LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO,
    LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO,   LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL,
    LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL,  LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL,
    LADSPA_PORT_OUTPUT | LADSPA_PORT_CONTROL,
};

// "latency" is the name hosts look for to compensate the delay.
const char* const kPortNames[kPortCount] = {"Source", "Target", "Error",  "Step size",
                                            "Delay",  "Reset",  "latency"};

constexpr LADSPA_PortRangeHintDescriptor kBounded =
    LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE;

// The step size's default is LADSPA's "low" default, a quarter of the way up the range: the
// one filter_limits.h declares for LADSPA.
static_assert(filter_limits::kLadspaDefaultStepSize ==
              0.75 * filter_limits::kEngineStepMinimum + 0.25 * filter_limits::kEngineStepMaximum);
static_assert(filter_limits::kDefaultDelay == 0, "the Delay port's default is LADSPA's 0");
constexpr LADSPA_PortRangeHint kPortHints[kPortCount] = {
    {0, 0.0f, 0.0f},
    {0, 0.0f, 0.0f},
    {0, 0.0f, 0.0f},
    {kBounded | LADSPA_HINT_DEFAULT_LOW, static_cast<float>(filter_limits::kEngineStepMinimum),
     static_cast<float>(filter_limits::kEngineStepMaximum)},
    {kBounded | LADSPA_HINT_INTEGER | LADSPA_HINT_DEFAULT_0,
     static_cast<float>(filter_limits::kDelayMinimum),
     static_cast<float>(filter_limits::kDelayMaximum)},
    {LADSPA_HINT_TOGGLED | LADSPA_HINT_DEFAULT_0, 0.0f, 0.0f},
    {kBounded | LADSPA_HINT_INTEGER | LADSPA_HINT_DEFAULT_MINIMUM, 0.0f, 65536.0f},
};

LADSPA_Handle instantiate(const LADSPA_Descriptor* descriptor, unsigned long /*rate*/) {
    // The length is the descriptor's: the address of a static int in ImplementationData.
    const auto* length = static_cast<const int32_t*>(descriptor->ImplementationData);
    return PluginInstance::create(*length);
}

void connectPort(LADSPA_Handle handle, unsigned long port, LADSPA_Data* data) {
    static_cast<PluginInstance*>(handle)->connect(static_cast<uint32_t>(port), data);
}

void activate(LADSPA_Handle handle) {
    static_cast<PluginInstance*>(handle)->activate();
}

void run(LADSPA_Handle handle, unsigned long frames) {
    static_cast<PluginInstance*>(handle)->run(frames);
}

void cleanup(LADSPA_Handle handle) {
    delete static_cast<PluginInstance*>(handle);
}

struct Entry {
    int32_t length;
    char label[32];
    char name[64];
    LADSPA_Descriptor descriptor;
};

constexpr size_t kPluginCount = std::size(kPluginLengths) + 1;

// Built once, when the library is loaded; the last entry is the unsuffixed default length.
std::array<Entry, kPluginCount> makeEntries() {
    std::array<Entry, kPluginCount> entries{};
    for (size_t i = 0; i < kPluginCount; ++i) {
        Entry& e = entries[i];
        const bool alias = i == std::size(kPluginLengths);
        e.length = alias ? kDefaultPluginLength : kPluginLengths[i];
        if (alias) {
            std::snprintf(e.label, sizeof e.label, "quenbar_fdaf");
        } else {
            std::snprintf(e.label, sizeof e.label, "quenbar_fdaf_%d", static_cast<int>(e.length));
        }
        std::snprintf(e.name, sizeof e.name, "Quenbar adaptive FIR filter, %d taps",
                      static_cast<int>(e.length));
    }
    return entries;
}

std::array<Entry, kPluginCount> gEntries = makeEntries();

void fillDescriptors() {
    for (size_t i = 0; i < kPluginCount; ++i) {
        Entry& e = gEntries[i];
        LADSPA_Descriptor& d = e.descriptor;
        d.UniqueID = kFirstId + i;
        d.Label = e.label;
        d.Properties = 0;
        d.Name = e.name;
        d.Maker = "Quenbar";
        d.Copyright = "None";
        d.PortCount = kPortCount;
        d.PortDescriptors = kPortKinds;
        d.PortNames = kPortNames;
        d.PortRangeHints = kPortHints;
        d.ImplementationData = &e.length;
        d.instantiate = instantiate;
        d.connect_port = connectPort;
        d.activate = activate;
        d.run = run;
        d.run_adding = nullptr;
        d.set_run_adding_gain = nullptr;
        d.deactivate = nullptr;
        d.cleanup = cleanup;
    }
}

const bool gFilled = (fillDescriptors(), true);

}  // namespace

extern "C" __attribute__((visibility("default"))) const LADSPA_Descriptor* ladspa_descriptor(
    unsigned long index) {
    if (!gFilled || index >= kPluginCount) return nullptr;
    return &gEntries[index].descriptor;
}
