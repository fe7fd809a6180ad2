/*
 * Keeps the module's application object and a started flag in two file-wide variables that
 * construction, StartModule and StopModule share. The object has to exist before StartModule for
 * its InitInstance to run; with no object the start counts as a success. StopModule calls
 * ExitInstance only after a successful start.
 */
#include "ui/win_app.h"

#include "ui/module_state.h"

namespace {
CWinApp* g_moduleApp = nullptr;
bool g_moduleStarted = false;
}  // namespace

QB_BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
QB_END_MESSAGE_MAP()

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName) {
    // The first object constructed stays registered; a later one changes nothing, and its
    // destructor leaves the registration alone.
    if (g_moduleApp == nullptr) g_moduleApp = this;
}

CWinApp::~CWinApp() {
    if (g_moduleApp == this) g_moduleApp = nullptr;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return 0;
}

CWinApp* CWinApp::ModuleApp() {
    return g_moduleApp;
}

namespace qbui {

bool StartModule(HINSTANCE instance) {
    SetModuleInstance(instance);
    CWinApp* app = CWinApp::ModuleApp();
    g_moduleStarted = app == nullptr || app->InitInstance() != FALSE;
    return g_moduleStarted;
}

void StopModule() {
    CWinApp* app = CWinApp::ModuleApp();
    if (g_moduleStarted && app != nullptr) app->ExitInstance();
    // Clearing the flag makes a second StopModule skip ExitInstance.
    g_moduleStarted = false;
}

bool ModuleStarted() {
    return g_moduleStarted;
}

}  // namespace qbui
