#pragma once

#include "../boundary/le_effect.h"

// The module's two exports (ordinals 1 and 2 in the Windows DLL).
extern "C" {
QB_EXPORT LEEffect* QB_STDCALL LoadEffect(HostCallback callback, int32_t hostValueA,
                                          int32_t hostValueB);
QB_EXPORT void QB_STDCALL GetInfoEffect(char* name, int32_t* kind, EffectInfo* info);
}
