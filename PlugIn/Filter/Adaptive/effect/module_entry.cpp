#include "effect/module_entry.h"

#include <new>

#include "effect/plugin.h"

extern "C" {

QB_EXPORT LEEffect* QB_STDCALL LoadEffect(HostCallback callback, int32_t hostValueA,
                                          int32_t hostValueB) {
    // A module whose application failed to start creates nothing (the Windows loader already
    // refuses such a DLL; a shared library cannot fail its load, so it refuses here).
    if (!qbui::ModuleStarted()) return nullptr;
    // Nothing may leave the module as an exception: a failed construction is a null effect, and
    // the new-expression releases the object's memory when the constructor throws.
    try {
        return new PlugIn(callback, hostValueA, hostValueB);
    } catch (...) {
        return nullptr;
    }
}

QB_EXPORT void QB_STDCALL GetInfoEffect(char* name, int32_t* kind, EffectInfo* info) {
    copyEffectName(name);
    *kind = EFFECT_KIND;
    if (info != nullptr) {
        info->inputCount = 2;
        info->outputCount = 1;
        info->infoFlag = 1;
    }
}

}  // extern "C"

QB_BEGIN_MESSAGE_MAP(CQuenbarApp, CWinApp)
QB_END_MESSAGE_MAP()

CQuenbarApp::CQuenbarApp() : CWinApp(nullptr) {}

BOOL CQuenbarApp::InitInstance() {
    CWinApp::InitInstance();
    return TRUE;
}

QB_MODULE_APPLICATION(CQuenbarApp, theQuenbarApp)
