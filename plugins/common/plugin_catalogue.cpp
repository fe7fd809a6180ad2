/*
 * Builds the fixed table of plugin designs that both plugin interfaces index by position. Two
 * helpers each fill one entry, and makeCatalogue lays the entries out in the order of the length
 * arrays, with the unnumbered alias between the filters and the echo cancellers. The table is made
 * on the first call and then stays in place, so descriptors can keep pointers to its labels and
 * URIs.
 */
#include "plugins/common/plugin_catalogue.h"

#include <cstdio>

namespace {

PluginDesign filterPlugin(int32_t length, bool alias) {
    PluginDesign d;
    d.length = length;
    d.partition = length;
    d.control = StepControl::Module;
    if (alias) {
        std::snprintf(d.label, sizeof d.label, "quenbar_fdaf");
        std::snprintf(d.uri, sizeof d.uri, "urn:quenbar:fdaf");
    } else {
        std::snprintf(d.label, sizeof d.label, "quenbar_fdaf_%d", static_cast<int>(length));
        std::snprintf(d.uri, sizeof d.uri, "urn:quenbar:fdaf-%d", static_cast<int>(length));
    }
    std::snprintf(d.name, sizeof d.name, "Quenbar adaptive FIR filter, %d taps",
                  static_cast<int>(length));
    return d;
}

PluginDesign echoCanceller(int32_t length) {
    PluginDesign d;
    d.length = length;
    d.partition = filter_limits::kEchoCancellerPartition;
    d.control = StepControl::Robust;
    std::snprintf(d.label, sizeof d.label, "quenbar_aec_%d", static_cast<int>(length));
    std::snprintf(d.uri, sizeof d.uri, "urn:quenbar:aec-%d", static_cast<int>(length));
    std::snprintf(d.name, sizeof d.name, "Quenbar echo canceller, %d taps, latency %d",
                  static_cast<int>(length), static_cast<int>(d.partition));
    return d;
}

std::array<PluginDesign, kPluginCount> makeCatalogue() {
    std::array<PluginDesign, kPluginCount> catalogue{};
    size_t i = 0;
    // Indices 0 to 4 are the filter lengths, 5 is the alias and 6 to 8 are the echo cancellers.
    // LADSPA ids follow the index, so a length inserted here shifts the ids after it.
    for (int32_t length : kPluginLengths) catalogue[i++] = filterPlugin(length, false);
    catalogue[i++] = filterPlugin(kDefaultPluginLength, true);
    for (int32_t length : kEchoCancellerLengths) catalogue[i++] = echoCanceller(length);
    return catalogue;
}

}  // namespace

const std::array<PluginDesign, kPluginCount>& pluginCatalogue() {
    static const std::array<PluginDesign, kPluginCount> catalogue = makeCatalogue();
    return catalogue;
}
