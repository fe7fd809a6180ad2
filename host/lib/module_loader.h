#pragma once

#include <memory>
#include <string>

#include "boundary/le_effect.h"

namespace qbhost {

using LoadEffectFn = LEEffect*(QB_STDCALL*)(HostCallback callback, int32_t hostValueA,
                                            int32_t hostValueB);
using GetInfoEffectFn = void(QB_STDCALL*)(char* name, int32_t* kind, EffectInfo* info);

// A loaded effect module: its two exports, found as the host finds them (by ordinal on
// Windows, by name in a shared library), or entry points linked into the program itself.
class Module {
  public:
    // Loads the module file; null and a one-line reason in *error when it cannot.
    static std::unique_ptr<Module> open(const std::string& path, std::string* error);
    static std::unique_ptr<Module> fromEntryPoints(LoadEffectFn loadEffect,
                                                   GetInfoEffectFn getInfoEffect);

    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    LoadEffectFn loadEffect() const { return loadEffect_; }
    GetInfoEffectFn getInfoEffect() const { return getInfoEffect_; }
    const std::string& path() const { return path_; }

  private:
    Module() = default;
    void* library_ = nullptr;
    LoadEffectFn loadEffect_ = nullptr;
    GetInfoEffectFn getInfoEffect_ = nullptr;
    std::string path_;
};

// A path as the platform's loader wants it (under Wine a Unix path becomes a Z: path).
std::string platformPath(const std::string& path);

}  // namespace qbhost
