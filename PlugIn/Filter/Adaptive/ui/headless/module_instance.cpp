// The natively built module's instance: a token that names the module's resources.
#include "ui/win_app.h"

namespace qbui {

HINSTANCE HeadlessModuleInstance() {
    static char token;
    return reinterpret_cast<HINSTANCE>(&token);
}

}  // namespace qbui
