#pragma once

// The host's message loop in miniature: delivers every message posted so far (and any posted
// while delivering), keyboard messages to a dialog through the dialog manager as a host loop
// does. Returns the number of messages delivered.

#include "ui/win32_compat.h"

namespace qbui {

int PumpMessages();

// Takes the first posted message for hwnd with this message number out of the queue without
// delivering it; false when there is none.
bool TakePostedMessage(HWND hwnd, UINT message, MSG* taken);

}  // namespace qbui
