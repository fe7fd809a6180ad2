#pragma once

// A hosted effect with its panel, and the user's actions on the panel's controls as window
// messages, so that one test source drives the headless controls natively and the real ones
// under Wine.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "effect/plugin.h"
#include "resource.h"
#include "tests/support/module_under_test.h"
#include "ui/message_pump.h"
#include "ui/win32_compat.h"

namespace panel_test {

// Prepares nothing: the host model's defaults.
inline void defaultHost(qbhost::HostModel&) {}

class PanelTest : public ::testing::Test {
  protected:
    void SetUp() override { createEffect(defaultHost); }

    void TearDown() override {
        // Nothing posted by one test is delivered in the next.
        qbui::PumpMessages();
    }

    template <typename Prepare>
    void createEffect(Prepare prepare) {
        hosted_ = std::make_unique<HostedEffect>(prepare);
        ASSERT_NE(hosted_->effect, nullptr);
        panel_ = (*hosted_)->getPanelWindow();
        ASSERT_NE(panel_, nullptr);
    }

    qbhost::EffectClient& effect() { return **hosted_; }
    qbhost::HostModel& host() { return hosted_->host; }
    HWND panel() const { return panel_; }
    HWND item(int id) const { return GetDlgItem(panel_, id); }

    // The panel object of the effect (same layout in the module and in this program); tests
    // only read and write its public fields.
    PropDialog& dialog() { return PlugIn::from(effect().raw())->panel; }

    std::string text(int id) const { return windowText(item(id)); }

    static std::string windowText(HWND hwnd) {
        char buffer[4096] = {};
        GetWindowText(hwnd, buffer, static_cast<int>(sizeof buffer));
        return buffer;
    }

    // The field's commit notice, if one was posted (taken out of the queue).
    std::optional<WPARAM> takeCommit() {
        MSG msg{};
        if (!qbui::TakePostedMessage(panel_, 0x8001, &msg)) return std::nullopt;
        EXPECT_EQ(msg.lParam, 0);
        return msg.wParam;
    }

    std::unique_ptr<HostedEffect> hosted_;
    HWND panel_ = nullptr;
};

// What a user does to a field.
inline void replaceText(HWND edit, const char* text) {
    SetWindowText(edit, text);
}
inline LRESULT pressEnter(HWND edit) {
    return SendMessage(edit, WM_KEYDOWN, VK_RETURN, 0x1c0001);
}
inline void loseFocus(HWND edit) {
    SendMessage(edit, WM_KILLFOCUS, 0, 0);
}
inline void turnWheel(HWND edit, short delta) {
    SendMessage(edit, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), 0);
}
// Enter as the host's message loop delivers it: posted, then through the dialog manager.
inline void pressEnterThroughHostLoop(HWND edit) {
    PostMessage(edit, WM_KEYDOWN, VK_RETURN, 0x1c0001);
    qbui::PumpMessages();
}

}  // namespace panel_test
