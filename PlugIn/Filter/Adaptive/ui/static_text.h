#pragma once

// A static text control.

#include "wnd.h"

class CStatic : public CWnd {};
