/*
 * Derives the default module's path from where the running program sits, falling back to the path
 * set at build time.
 */
#include "host/cli/default_module_path.h"

#if !defined(_WIN32)
#include <filesystem>
#include <system_error>
#endif

std::string defaultModulePath() {
#if !defined(_WIN32)
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto installed = program.parent_path().parent_path() / "lib" / "libQuenbar.so";
        // A program at /opt/q/bin/tool leads to /opt/q/lib/libQuenbar.so, accepted only if that
        // file exists.
        if (program.parent_path().filename() == "bin" &&
            std::filesystem::is_regular_file(installed, ec)) {
            return installed.string();
        }
    }
#endif
    return QUENBAR_DEFAULT_MODULE;
}
