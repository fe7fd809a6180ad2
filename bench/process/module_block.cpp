/*
 * Opens a stream of vectors of doubles on a module's effect, enters the step size and a zero delay
 * in its panel and starts the run, which then lasts until destruction.
 */
#include "bench/process/module_block.h"

#include <cstdio>

#include "resource.h"
#include "ui/win32_compat.h"

ModuleBlock::ModuleBlock(const qbhost::Module& module, int32_t n, double mu, bool tapsOutput)
    : n_(n), error_(static_cast<size_t>(n)), taps_(static_cast<size_t>(n)) {
    host_.blockLength = n;
    host_.setStream(FMT_VECTOR | FMT_DOUBLE64, n);
    effect_ = qbhost::EffectClient::create(module, host_);
    // A run takes its step size and delay from the panel's fields.
    const HWND panel = effect_->getPanelWindow();
    char text[64];
    // Seventeen significant digits are enough for the text to identify the double exactly.
    std::snprintf(text, sizeof text, "%.17g", mu);
    SetWindowTextA(GetDlgItem(panel, IDC_MU), text);
    SetWindowTextA(GetDlgItem(panel, IDC_DELAY), "0");
    effect_->setTapsOutput(tapsOutput);
    host_.logging = false;
    effect_->start();
}

ModuleBlock::~ModuleBlock() {
    effect_->stop();
}
