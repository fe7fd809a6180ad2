#pragma once

#include "../boundary/le_effect.h"

// The operations PlugIn overrides, each defined beside the part of the effect it belongs to.
namespace plugin_ops {
// Object lifetime and pins (plugin.cpp).
void QB_THISCALL destroy(LEEffect* self, uint32_t flags);
void QB_STDCALL getName(LEEffect* self, char* name);
uint8_t QB_STDCALL getPinName(LEEffect* self, int32_t index, int32_t direction, char* text);
int32_t QB_STDCALL getPinFormat(LEEffect* self, int32_t index, int32_t direction,
                                PinFormat* format);
int32_t QB_STDCALL setInputCount(LEEffect* self, int32_t count, PinFormat* format);
}  // namespace plugin_ops
