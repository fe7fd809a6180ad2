#pragma once

// Dialog template 9000, the panel, as a table: the same ids, texts, positions, sizes and styles
// as Quenbar.rc. The headless backend makes the panel from it; tests hold the real template
// against it.

#include "../ui/dialog_template.h"

extern const qbui::DialogTemplate kPanelTemplate;
