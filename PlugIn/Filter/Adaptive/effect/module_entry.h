#pragma once

#include "boundary/le_effect.h"
#include "ui/win_app.h"

// The module's two exports (ordinals 1 and 2 in the Windows DLL).
extern "C" {
QB_EXPORT LEEffect* QB_STDCALL LoadEffect(HostCallback callback, int32_t hostValueA,
                                          int32_t hostValueB);
QB_EXPORT void QB_STDCALL GetInfoEffect(char* name, int32_t* kind, EffectInfo* info);
}

// The module's application object: one per module, started when the module loads.
class CQuenbarApp : public CWinApp {
    QB_DECLARE_MESSAGE_MAP()
  public:
    CQuenbarApp();
    BOOL InitInstance() override;
};
