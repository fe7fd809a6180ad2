/*
 * Runs the base application's start-up when the module loads, then reports success.
 */
#include "quenbar_app.h"

QB_BEGIN_MESSAGE_MAP(CQuenbarApp, CWinApp)
QB_END_MESSAGE_MAP()

CQuenbarApp::CQuenbarApp() : CWinApp(nullptr) {}

BOOL CQuenbarApp::InitInstance() {
    CWinApp::InitInstance();
    return TRUE;
}

QB_MODULE_APPLICATION(CQuenbarApp, theQuenbarApp)
