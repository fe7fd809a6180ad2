/*
 * Provides one module for the whole test program, obtained at the first call and shared by every
 * later one, from a DLL path or from linked entry points.
 */
#include "tests/support/module_under_test.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#if !defined(_WIN32)
#include "effect/module_entry.h"
#endif

const qbhost::Module& moduleUnderTest() {
#if defined(_WIN32)
    static const std::unique_ptr<qbhost::Module> module = [] {
        std::string error;
        auto loaded = qbhost::Module::open(QUENBAR_DLL_PATH, &error);
        if (!loaded) {
            // Without a module no test could run, so the program ends here with the loader's
            // message.
            std::fprintf(stderr, "module under test: %s\n", error.c_str());
            std::abort();
        }
        return loaded;
    }();
#else
    static const std::unique_ptr<qbhost::Module> module =
        qbhost::Module::fromEntryPoints(&LoadEffect, &GetInfoEffect);
#endif
    return *module;
}

bool moduleIsRealDll() {
#if defined(_WIN32)
    return true;
#else
    return false;
#endif
}

HostedEffect::HostedEffect() : effect(qbhost::EffectClient::create(moduleUnderTest(), host)) {}
