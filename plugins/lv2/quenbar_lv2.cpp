// The LV2 plugins of the bundle quenbar.lv2, the catalogue's (plugin_catalogue.h):
// urn:quenbar:fdaf-<N> per filter length, urn:quenbar:fdaf for 1024 taps and the echo cancellers
// urn:quenbar:aec-<N>. They need no host feature.
#include <lv2/core/lv2.h>

#include <array>

#include "plugins/common/plugin_instance.h"

namespace {

std::array<LV2_Descriptor, kPluginCount> gDescriptors{};

LV2_Handle instantiate(const LV2_Descriptor* descriptor, double rate, const char* /*bundlePath*/,
                       const LV2_Feature* const* /*features*/) {
    const auto index = static_cast<size_t>(descriptor - gDescriptors.data());
    if (index >= kPluginCount) return nullptr;
    return PluginInstance::create(pluginCatalogue()[index], rate);
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) {
    static_cast<PluginInstance*>(handle)->connect(port, static_cast<float*>(data));
}

void activate(LV2_Handle handle) {
    static_cast<PluginInstance*>(handle)->activate();
}

void run(LV2_Handle handle, uint32_t frames) {
    static_cast<PluginInstance*>(handle)->run(frames);
}

// Some hosts call it without checking for null; the next activation starts afresh anyway.
void deactivate(LV2_Handle /*handle*/) {}

void cleanup(LV2_Handle handle) {
    delete static_cast<PluginInstance*>(handle);
}

const void* extensionData(const char* /*uri*/) {
    return nullptr;
}

bool fillDescriptors() {
    for (size_t i = 0; i < kPluginCount; ++i) {
        gDescriptors[i] = {pluginCatalogue()[i].uri,
                           instantiate,
                           connectPort,
                           activate,
                           run,
                           deactivate,
                           cleanup,
                           extensionData};
    }
    return true;
}

const bool gFilled = fillDescriptors();

}  // namespace

extern "C" __attribute__((visibility("default"))) const LV2_Descriptor* lv2_descriptor(
    uint32_t index) {
    if (!gFilled || index >= kPluginCount) return nullptr;
    return &gDescriptors[index];
}
