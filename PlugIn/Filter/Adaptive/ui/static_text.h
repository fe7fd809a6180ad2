#pragma once

// A static text control.

#include "wnd.h"

class CStatic : public CWnd {
    QB_DECLARE_DYNAMIC(CStatic)
};
