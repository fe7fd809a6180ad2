#pragma once

// The module's own state: the instance whose resources dialogs are made from. Code that creates
// or touches the panel switches to it for its duration and restores the caller's state after.

#include "ui/win32_compat.h"

namespace qbui {

// The module's instance, captured at load (null before).
HINSTANCE ModuleInstance();
// Records the module's instance (the load does, before InitInstance).
void SetModuleInstance(HINSTANCE instance);
// The instance that resources are taken from now: the module's within a ModuleStateScope,
// otherwise the process's main program (null in the headless backend, which has no resources
// outside modules).
HINSTANCE CurrentResourceInstance();

class ModuleStateScope {
  public:
    ModuleStateScope();
    ~ModuleStateScope();
    ModuleStateScope(const ModuleStateScope&) = delete;
    ModuleStateScope& operator=(const ModuleStateScope&) = delete;

  private:
    bool previousActive_;
};

}  // namespace qbui
