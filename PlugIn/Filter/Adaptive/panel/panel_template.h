#pragma once

// Dialog template 9000, the panel, as a table generated at build time from Quenbar.rc (see
// cmake/RcDialogTable.cmake): the same ids, texts, positions, sizes and styles. The headless
// backend makes the panel from it; tests hold the DLL's resource against it.

#include "ui/dialog_template.h"

extern const qbui::DialogTemplate kPanelTemplate;
