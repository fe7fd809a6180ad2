#pragma once

#include <string>

// The module the program loads without --module: an installed one beside the installed
// program (natively lib/libQuenbar.so next to its bin/ folder) when there is one, else the
// module the build made, beside this program's build tree. On Windows the loader looks for
// Quenbar.dll in the program's own folder first.
std::string defaultModulePath();
