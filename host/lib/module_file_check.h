#pragma once

#include <string>

namespace qbhost {

// Looks at a module file before the platform's loader maps it: a regular file, an executable
// format this program can load (ELF shared object natively, PE DLL on Windows) whose headers
// lie inside the file, and every segment or section they name held by the file. A loader that
// maps a truncated file faults when it touches the missing pages; this refuses it first.
// Empty when the file passes, else a one-line reason.
std::string checkModuleFile(const std::string& path);

}  // namespace qbhost
