#pragma once

// An effect of the module under test in the reference host, with its panel window and the
// user's actions on the panel as window messages: natively they reach the headless controls,
// under Wine the real ones, through the same Win32-named functions.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effect/plugin.h"
#include "resource.h"
#include "tests/support/module_under_test.h"
#include "ui/message_pump.h"
#include "ui/win32_compat.h"

namespace hosted_panel {

// A request as (code, arg), the way sequences are written in the tests.
using CodeArg = std::pair<int32_t, int32_t>;

inline std::vector<CodeArg> codesAndArgs(const qbhost::HostModel& host) {
    std::vector<CodeArg> result;
    for (const auto& record : host.log) result.emplace_back(record.code, record.arg);
    return result;
}

inline PinFormat pinFormatOf(const qbhost::RequestRecord& record) {
    EXPECT_EQ(record.bytes.size(), sizeof(PinFormat)) << "request " << record.code;
    return qbhost::recordFromBytes<PinFormat>(record.bytes);
}

// A record as the panel announces it: every byte zero but the four fields it sets.
inline void expectPinFormat(const qbhost::RequestRecord& record, int32_t flags, int32_t length) {
    SCOPED_TRACE(testing::Message() << "request " << record.code << " arg " << record.arg);
    ASSERT_NE(record.data, 0);
    PinFormat expected;
    std::memset(&expected, 0, sizeof expected);
    expected.flags = flags;
    expected.length = length;
    expected.secondLength = length;
    EXPECT_EQ(record.bytes, qbhost::recordBytes(expected));
}

class HostedPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        createEffect([](qbhost::HostModel&) {});
    }
    void TearDown() override { qbui::PumpMessages(); }

    template <typename Prepare>
    void createEffect(Prepare prepare) {
        hosted_ = std::make_unique<HostedEffect>(prepare);
        ASSERT_NE(hosted_->effect, nullptr);
        panel_ = effect().getPanelWindow();
        ASSERT_NE(panel_, nullptr);
        // Everything a test sees starts after the panel's own initialisation.
        host().clearLog();
    }

    qbhost::EffectClient& effect() { return **hosted_; }
    qbhost::HostModel& host() { return hosted_->host; }
    // The effect's fields (the same layout in the module and in this program); read only.
    const PlugIn& plugIn() { return *PlugIn::from(effect().raw()); }
    HWND panel() const { return panel_; }
    HWND item(int id) const { return GetDlgItem(panel_, id); }

    std::string text(int id) const {
        char buffer[4096] = {};
        GetWindowText(item(id), buffer, static_cast<int>(sizeof buffer));
        return buffer;
    }
    bool enabled(int id) const { return IsWindowEnabled(item(id)) != FALSE; }
    int selection(int id) const {
        return static_cast<int>(SendMessage(item(id), CB_GETCURSEL, 0, 0));
    }
    bool checked(int id) const { return SendMessage(item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

    // The user's actions, each followed by the host's message loop.
    void click(int id) {
        SendMessage(item(id), BM_CLICK, 0, 0);
        qbui::PumpMessages();
    }
    // A choice in a drop-down list: the new selection, then the notice the combo box sends.
    void choose(int comboId, int position) {
        HWND combo = item(comboId);
        SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
        SendMessage(panel_, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(comboId), CBN_SELCHANGE),
                    reinterpret_cast<LPARAM>(combo));
        qbui::PumpMessages();
    }
    // Types a text into a field (as a paste would) and presses Enter.
    void enterText(int id, const char* typed) {
        SetWindowText(item(id), typed);
        pressKey(item(id), VK_RETURN);
    }
    void pressKey(HWND target, WPARAM key) {
        PostMessage(target, WM_KEYDOWN, key, 0x1c0001);
        qbui::PumpMessages();
    }
    void command(int id) {
        SendMessage(panel_, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                    reinterpret_cast<LPARAM>(GetDlgItem(panel_, id)));
        qbui::PumpMessages();
    }

    // Parameter helpers through the host's interface.
    double mu() { return effect().getMu(); }
    uint8_t tapsOutput() {
        uint8_t value = 0xEE;
        effect().getParameter(PARAM_TAPS_OUTPUT, &value);
        return value;
    }
    // The bytes SaveState writes: mu, tapsOutput, powerNorm.
    std::vector<uint8_t> savedState() {
        const auto before = host().document.size();
        effect().saveState();
        return std::vector<uint8_t>(host().document.begin() + static_cast<ptrdiff_t>(before),
                                    host().document.end());
    }

    std::unique_ptr<HostedEffect> hosted_;
    HWND panel_ = nullptr;
};

}  // namespace hosted_panel
