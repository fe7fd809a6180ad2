// A module made only of the window framework and an application whose start reports failure
// (or, built with PANEL_APP_STARTS, success): the load must follow the application's answer.
#include "ui/win_app.h"

class TestModuleApp : public CWinApp {
  public:
    BOOL InitInstance() override {
        CWinApp::InitInstance();
#if defined(PANEL_APP_STARTS)
        return TRUE;
#else
        return FALSE;
#endif
    }
};

QB_MODULE_APPLICATION(TestModuleApp, theTestModuleApp)
