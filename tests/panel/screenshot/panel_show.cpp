// Shows a new effect's panel the way a host does, for a screenshot: loads the module, creates
// an effect, shows its panel at the top left and runs a message loop. Writes the panel's screen
// rectangle ("x y width height") to READY_FILE, then runs until DONE_FILE exists (at most 60 s).
// Usage: panel_show MODULE READY_FILE DONE_FILE
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "host/lib/effect_client.h"
#include "host/lib/host_model.h"
#include "host/lib/module_loader.h"

namespace {

void runMessageLoop(HWND panel, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < milliseconds) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (IsDialogMessageA(panel, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
}

bool fileExists(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc != 4) {
        std::fprintf(stderr, "usage: panel_show MODULE READY_FILE DONE_FILE\n");
        return 2;
    }
    std::string error;
    const std::unique_ptr<qbhost::Module> module = qbhost::Module::open(argv[1], &error);
    if (!module) {
        std::fprintf(stderr, "panel_show: %s\n", error.c_str());
        return 1;
    }
    qbhost::HostModel host;
    host.blockLength = 1024;
    const auto effect = qbhost::EffectClient::create(*module, host);
    HWND panel = effect ? effect->getPanelWindow() : nullptr;
    if (panel == nullptr) {
        std::fprintf(stderr, "panel_show: the effect has no panel window\n");
        return 1;
    }
    SetWindowPos(panel, HWND_TOP, 16, 16, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    UpdateWindow(panel);
    runMessageLoop(panel, 1500);

    RECT rect;
    GetWindowRect(panel, &rect);
    FILE* ready = std::fopen(argv[2], "w");
    if (ready == nullptr) return 1;
    std::fprintf(ready, "%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left,
                 rect.bottom - rect.top);
    std::fclose(ready);

    const DWORD start = GetTickCount();
    while (!fileExists(argv[3]) && GetTickCount() - start < 60000) runMessageLoop(panel, 100);
    return 0;
}
