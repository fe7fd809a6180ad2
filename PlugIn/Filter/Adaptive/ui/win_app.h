#pragma once

// The module's application object: exactly one per module, constructed at load; the load runs
// its InitInstance after the framework has captured the module's instance, and fails when
// InitInstance reports failure.

#include "ui/cmd_target.h"
#include "ui/win32_compat.h"

class CWinApp : public CCmdTarget {
    QB_DECLARE_MESSAGE_MAP()
  public:
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The base initialisation: reports success.
    virtual BOOL InitInstance();
    // Runs when the module unloads; the result is the module's exit code.
    virtual int ExitInstance();

    const char* m_pszAppName;

    // The module's application object (null before it is constructed).
    static CWinApp* ModuleApp();
};

namespace qbui {

// Load-time start and unload of the module: capture the instance, run InitInstance; false
// means the module must not load.
bool StartModule(HINSTANCE instance);
void StopModule();
// True once StartModule succeeded (and until StopModule).
bool ModuleStarted();

}  // namespace qbui

// Defines the module's application object. In the DLL the load is the DLL's attach; natively
// the module starts in a static initialiser right after its application object.
#if defined(_WIN32)
#define QB_MODULE_APPLICATION(AppClass, objectName) AppClass objectName;
#else
namespace qbui {
HINSTANCE HeadlessModuleInstance();
}
#define QB_MODULE_APPLICATION(AppClass, objectName)          \
    AppClass objectName;                                     \
    [[maybe_unused]] static const bool objectName##Started = \
        qbui::StartModule(qbui::HeadlessModuleInstance());
#endif
