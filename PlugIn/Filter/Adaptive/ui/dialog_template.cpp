/*
 * Keeps the list of dialog templates registered per module and looks one up by module and id.
 */
#include "ui/dialog_template.h"

#include <vector>

namespace qbui {

namespace {
struct TemplateResource {
    HINSTANCE module;
    const DialogTemplate* dialogTemplate;
};
std::vector<TemplateResource>& templateResources() {
    // Built on first use, so static initialisers in other files can register whatever order they
    // run in.
    static std::vector<TemplateResource> resources;
    return resources;
}
}  // namespace

bool RegisterDialogTemplate(HINSTANCE module, const DialogTemplate* dialogTemplate) {
    // Only the pointer is kept, so the template must outlive the list's use.
    templateResources().push_back({module, dialogTemplate});
    return true;
}

const DialogTemplate* FindDialogTemplate(HINSTANCE module, int id) {
    if (module == nullptr) return nullptr;
    for (const TemplateResource& r : templateResources()) {
        if (r.module == module && r.dialogTemplate->id == id) return r.dialogTemplate;
    }
    return nullptr;
}

}  // namespace qbui
