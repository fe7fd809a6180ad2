// The LV2 plugins of the bundle quenbar.lv2: urn:quenbar:fdaf-<N> per filter length and
// urn:quenbar:fdaf for 1024 taps. They need no host feature.
#include <lv2/core/lv2.h>

#include <array>
#include <cstdio>

#include "plugin_instance.h"

namespace {

struct Entry {
    int32_t length;
    char uri[32];
    LV2_Descriptor descriptor;
};

constexpr size_t kPluginCount = std::size(kPluginLengths) + 1;

int32_t lengthOf(const LV2_Descriptor* descriptor);

LV2_Handle instantiate(const LV2_Descriptor* descriptor, double /*rate*/,
                       const char* /*bundlePath*/, const LV2_Feature* const* /*features*/) {
    return PluginInstance::create(lengthOf(descriptor));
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

std::array<Entry, kPluginCount> gEntries{};

bool fillEntries() {
    for (size_t i = 0; i < kPluginCount; ++i) {
        Entry& e = gEntries[i];
        const bool alias = i == std::size(kPluginLengths);
        e.length = alias ? kDefaultPluginLength : kPluginLengths[i];
        if (alias) {
            std::snprintf(e.uri, sizeof e.uri, "urn:quenbar:fdaf");
        } else {
            std::snprintf(e.uri, sizeof e.uri, "urn:quenbar:fdaf-%d", static_cast<int>(e.length));
        }
        e.descriptor = {e.uri, instantiate, connectPort, activate,
                        run,   deactivate,  cleanup,     extensionData};
    }
    return true;
}

const bool gFilled = fillEntries();

int32_t lengthOf(const LV2_Descriptor* descriptor) {
    for (const Entry& e : gEntries) {
        if (&e.descriptor == descriptor) return e.length;
    }
    return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const LV2_Descriptor* lv2_descriptor(
    uint32_t index) {
    if (!gFilled || index >= kPluginCount) return nullptr;
    return &gEntries[index].descriptor;
}
