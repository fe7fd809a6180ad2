#pragma once

// Placeholder: the settings panel arrives with the window framework.
#include "../boundary/window_handle.h"

struct PlugIn;

class PropDialog {
public:
    PlugIn* m_pPlugIn = nullptr;
    HWND GetSafeHwnd() const { return nullptr; }
};
