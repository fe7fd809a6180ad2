// The LADSPA library: the plugins of the catalogue (plugin_catalogue.h), ids from 4870 in its
// order: quenbar_fdaf_<N> per filter length, quenbar_fdaf for 1024 taps, the echo cancellers
// quenbar_aec_<N>.
#include <ladspa.h>

#include <array>

#include "plugins/common/plugin_instance.h"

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

LADSPA_Handle instantiate(const LADSPA_Descriptor* descriptor, unsigned long rate) {
    // The design is the descriptor's: its catalogue entry in ImplementationData.
    const auto* design = static_cast<const PluginDesign*>(descriptor->ImplementationData);
    return PluginInstance::create(*design, static_cast<double>(rate));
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

std::array<LADSPA_Descriptor, kPluginCount> gDescriptors{};

void fillDescriptors() {
    for (size_t i = 0; i < kPluginCount; ++i) {
        const PluginDesign& design = pluginCatalogue()[i];
        LADSPA_Descriptor& d = gDescriptors[i];
        d.UniqueID = kFirstId + i;
        d.Label = design.label;
        d.Properties = 0;
        d.Name = design.name;
        d.Maker = "Quenbar";
        d.Copyright = "None";
        d.PortCount = kPortCount;
        d.PortDescriptors = kPortKinds;
        d.PortNames = kPortNames;
        d.PortRangeHints = kPortHints;
        d.ImplementationData = const_cast<PluginDesign*>(&design);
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
    return &gDescriptors[index];
}
