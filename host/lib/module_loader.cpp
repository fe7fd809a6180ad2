#include "host/lib/module_loader.h"

#include "host/lib/module_file_check.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace qbhost {

std::string platformPath(const std::string& path) {
#if defined(_WIN32)
    if (!path.empty() && path[0] == '/') {
        std::string converted = "Z:" + path;
        for (char& c : converted) {
            if (c == '/') c = '\\';
        }
        return converted;
    }
#endif
    return path;
}

namespace {

// The file to check and then load, named so that the loader takes exactly that file and
// searches no path of its own (LD_LIBRARY_PATH, the system folders) for it: a bare name is the
// file in the current folder; on Windows the one in the program's own folder when it is there,
// which is where that loader would look first.
std::string fileToLoad(const std::string& path) {
#if defined(_WIN32)
    if (path.find_first_of("/\\:") != std::string::npos) return path;
    char program[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
    if (length != 0 && length < MAX_PATH) {
        std::string beside(program, length);
        beside = beside.substr(0, beside.find_last_of("\\/") + 1) + path;
        if (GetFileAttributesA(beside.c_str()) != INVALID_FILE_ATTRIBUTES) return beside;
    }
    return ".\\" + path;
#else
    return path.find('/') != std::string::npos ? path : "./" + path;
#endif
}

}  // namespace

std::unique_ptr<Module> Module::open(const std::string& path, std::string* error) {
    const std::string file = fileToLoad(path);
    const std::string problem = checkModuleFile(file);
    if (!problem.empty()) {
        if (error) *error = problem;
        return nullptr;
    }
    std::unique_ptr<Module> module(new Module());
    module->path_ = path;
#if defined(_WIN32)
    HMODULE library = LoadLibraryA(platformPath(file).c_str());
    if (library == nullptr) {
        if (error)
            *error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
        return nullptr;
    }
    module->library_ = library;
    // The host finds the exports by ordinal: 1 LoadEffect, 2 GetInfoEffect.
    module->loadEffect_ = reinterpret_cast<LoadEffectFn>(
        reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCEA(1))));
    module->getInfoEffect_ = reinterpret_cast<GetInfoEffectFn>(
        reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCEA(2))));
#else
    // Kept mapped after closing, as a module's static state (its window framework's) may
    // outlive its effects; a leak checker then still sees that state as reachable.
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr) {
        if (error) *error = "cannot load " + path + ": " + dlerror();
        return nullptr;
    }
    module->library_ = library;
    module->loadEffect_ = reinterpret_cast<LoadEffectFn>(dlsym(library, "LoadEffect"));
    module->getInfoEffect_ = reinterpret_cast<GetInfoEffectFn>(dlsym(library, "GetInfoEffect"));
#endif
    if (module->loadEffect_ == nullptr || module->getInfoEffect_ == nullptr) {
        if (error) *error = path + " does not export LoadEffect and GetInfoEffect";
        return nullptr;
    }
    return module;
}

std::unique_ptr<Module> Module::fromEntryPoints(LoadEffectFn loadEffect,
                                                GetInfoEffectFn getInfoEffect) {
    std::unique_ptr<Module> module(new Module());
    module->loadEffect_ = loadEffect;
    module->getInfoEffect_ = getInfoEffect;
    module->path_ = "(linked in)";
    return module;
}

Module::~Module() {
    if (library_ == nullptr) return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(library_));
#else
    dlclose(library_);
#endif
}

}  // namespace qbhost
