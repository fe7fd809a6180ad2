#include "ui/module_state.h"

#include "ui/backend.h"

namespace qbui {

namespace {
// The state of the calling thread: whether it is in the module's own state.
struct ThreadModuleState {
    bool active = false;
};
thread_local ThreadModuleState t_state;
HINSTANCE g_moduleInstance = nullptr;
}  // namespace

HINSTANCE ModuleInstance() {
    return g_moduleInstance;
}

void SetModuleInstance(HINSTANCE instance) {
    g_moduleInstance = instance;
}

HINSTANCE CurrentResourceInstance() {
    return t_state.active ? ModuleInstance() : backend::mainProgramInstance();
}

ModuleStateScope::ModuleStateScope() : previousActive_(t_state.active) {
    t_state.active = true;
}

ModuleStateScope::~ModuleStateScope() {
    t_state.active = previousActive_;
}

}  // namespace qbui
