#pragma once

#include <string>

// The module the build made, beside this program's build tree.
inline std::string defaultModulePath() {
    return QUENBAR_DEFAULT_MODULE;
}
