#pragma once

// A static text control.

#include "ui/wnd.h"

class CStatic : public CWnd {};
