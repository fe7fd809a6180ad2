// The DLL's load runs the module's application start; a failing start fails the load.
#include <gtest/gtest.h>
#include <windows.h>

#include "host/lib/module_loader.h"

namespace {

TEST(ModuleLoad, LoadFollowsTheApplicationsStart) {
    HMODULE starting = LoadLibraryA(qbhost::platformPath(PANEL_STARTING_APP_DLL).c_str());
    EXPECT_NE(starting, nullptr);
    if (starting != nullptr) FreeLibrary(starting);

    HMODULE failing = LoadLibraryA(qbhost::platformPath(PANEL_FAILING_APP_DLL).c_str());
    EXPECT_EQ(failing, nullptr);
    if (failing != nullptr) FreeLibrary(failing);
}

}  // namespace
