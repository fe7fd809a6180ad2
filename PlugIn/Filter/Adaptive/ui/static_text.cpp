#include "static_text.h"

QB_IMPLEMENT_DYNAMIC(CStatic, CWnd)
