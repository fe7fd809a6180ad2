#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/filter_config.h"
#include "engine/filter_limits.h"

// Every plugin the LADSPA library and the LV2 bundle hold, in one order (LADSPA's ids follow it):
// - the adaptive filter, one plugin per length (block = length, the module control): labels
//   quenbar_fdaf_<N>, URIs urn:quenbar:fdaf-<N>, and quenbar_fdaf / urn:quenbar:fdaf for 1024;
// - the echo cancellers: the robust control in blocks of kEchoCancellerPartition whatever the
//   length, so that their latency stays short: quenbar_aec_<N>, urn:quenbar:aec-<N>.
// Each plugin has one length, so that no length change happens in a run.
inline constexpr int32_t kPluginLengths[] = {256, 1024, 4096, 16384, 65536};
inline constexpr int32_t kDefaultPluginLength = 1024;
inline constexpr int32_t kEchoCancellerLengths[] = {1024, 4096, 16384};

struct PluginDesign {
    int32_t length = 0;
    int32_t partition = 0;  // the block and the latency
    StepControl control = StepControl::Module;
    char label[32] = {};  // LADSPA
    char uri[32] = {};    // LV2
    char name[80] = {};
};

inline constexpr size_t kPluginCount =
    std::size(kPluginLengths) + 1 + std::size(kEchoCancellerLengths);

// The catalogue, made once.
const std::array<PluginDesign, kPluginCount>& pluginCatalogue();
