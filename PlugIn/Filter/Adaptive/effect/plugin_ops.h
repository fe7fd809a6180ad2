#pragma once

#include "boundary/le_effect.h"

// The operations PlugIn overrides, each defined beside the part of the effect it belongs to.
namespace plugin_ops {
// Object lifetime and pins (plugin.cpp).
void QB_THISCALL destroy(LEEffect* self, uint32_t flags);
void QB_STDCALL getName(LEEffect* self, char* name);
uint8_t QB_STDCALL getPinName(LEEffect* self, int32_t index, int32_t direction, char* text);
int32_t QB_STDCALL getPinFormat(LEEffect* self, int32_t index, int32_t direction,
                                PinFormat* format);
int32_t QB_STDCALL setInputCount(LEEffect* self, int32_t count, PinFormat* format);
// The settings panel's window (plugin.cpp).
HWND QB_STDCALL getPanelWindow(LEEffect* self);
// The parameter table, setting and reading parameters and the persistent state
// (parameters.cpp).
void QB_STDCALL registerParameters(LEEffect* self);
void QB_STDCALL setParameter(LEEffect* self, int32_t index, const void* value, intptr_t extra);
int32_t QB_STDCALL getParameter(LEEffect* self, int32_t index, void* result);
void QB_STDCALL saveState(LEEffect* self);
void QB_STDCALL loadState(LEEffect* self);
// The run and its blocks (run.cpp).
void QB_STDCALL start(LEEffect* self);
int32_t QB_STDCALL process(LEEffect* self, StreamFormat** inputs, StreamFormat** outputs,
                           const uint8_t* control);
void QB_STDCALL stop(LEEffect* self);
void QB_STDCALL onLengthChange(LEEffect* self, int32_t length, int32_t selector);
}  // namespace plugin_ops
