#pragma once

// A dialog template described in code: what a .rc dialog resource says, for the headless
// backend (which has no resource compiler) and for tests that compare the two.

#include <cstddef>

#include "ui/win32_compat.h"

namespace qbui {

enum class ControlClass { Button, Edit, Static, ComboBox };

struct DialogControlTemplate {
    ControlClass controlClass;
    int id;
    const char* text;  // "" for none
    int x, y, cx, cy;  // dialog units
    DWORD style;
};

struct DialogTemplate {
    int id;
    WORD language;  // MAKELANGID
    int x, y, cx, cy;
    DWORD style;
    const char* caption;
    int fontPointSize;
    const char* fontName;
    const DialogControlTemplate* controls;
    size_t controlCount;
};

// Makes a template a resource of the module (headless backend; the DLL has its .rc).
// Returns true so that it can initialise a static.
bool RegisterDialogTemplate(HINSTANCE module, const DialogTemplate* dialogTemplate);
const DialogTemplate* FindDialogTemplate(HINSTANCE module, int id);

}  // namespace qbui
