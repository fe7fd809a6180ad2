#pragma once

// The module's application object: one per module, started when the module loads.

#include "../ui/win_app.h"

class CQuenbarApp : public CWinApp {
    QB_DECLARE_MESSAGE_MAP()
  public:
    CQuenbarApp();
    BOOL InitInstance() override;
};
