// The DLL's load and unload: the framework captures the module's instance and starts the
// module's application; a failing start fails the load.
#include "ui/win_app.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            ::DisableThreadLibraryCalls(instance);
            return qbui::StartModule(instance) ? TRUE : FALSE;
        case DLL_PROCESS_DETACH:
            qbui::StopModule();
            return TRUE;
        default:
            return TRUE;
    }
}
