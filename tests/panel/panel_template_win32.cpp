// The module's dialog resource 9000 read back from the DLL and held against the template table
// the headless backend makes its panel from, and the real controls the dialog manager made.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "panel/panel_template.h"
#include "resource.h"
#include "tests/support/module_under_test.h"

namespace {

// Reads an extended dialog template (DLGTEMPLATEEX and its DLGITEMTEMPLATEEX items).
class TemplateReader {
  public:
    explicit TemplateReader(const uint8_t* data) : p_(data), begin_(data) {}
    uint16_t word() {
        uint16_t v;
        std::memcpy(&v, p_, 2);
        p_ += 2;
        return v;
    }
    uint32_t dword() { return word() | (static_cast<uint32_t>(word()) << 16); }
    int16_t shortValue() { return static_cast<int16_t>(word()); }
    uint8_t byte() { return *p_++; }
    // A string or an ordinal: an empty string, 0xFFFF and an ordinal, or UTF-16 text.
    std::string stringOrOrdinal(uint16_t* ordinal = nullptr) {
        uint16_t first = word();
        if (first == 0xFFFF) {
            const uint16_t value = word();
            if (ordinal != nullptr) *ordinal = value;
            return "#" + std::to_string(value);
        }
        std::string text;
        while (first != 0) {
            text.push_back(static_cast<char>(first));
            first = word();
        }
        return text;
    }
    void alignDword() {
        while ((p_ - begin_) % 4 != 0) ++p_;
    }
    void skip(size_t n) { p_ += n; }

  private:
    const uint8_t* p_;
    const uint8_t* begin_;
};

// A control's class, given as a predefined atom or by name; nothing for any other class.
std::optional<qbui::ControlClass> classOf(uint16_t atom, const std::string& name) {
    struct Known {
        uint16_t atom;
        const char* name;
        qbui::ControlClass controlClass;
    };
    static const Known known[] = {{0x0080, "Button", qbui::ControlClass::Button},
                                  {0x0081, "Edit", qbui::ControlClass::Edit},
                                  {0x0082, "Static", qbui::ControlClass::Static},
                                  {0x0085, "ComboBox", qbui::ControlClass::ComboBox}};
    for (const Known& k : known) {
        if (atom != 0 ? atom == k.atom : _stricmp(name.c_str(), k.name) == 0) return k.controlClass;
    }
    return std::nullopt;
}

TEST(PanelTemplate, ResourceIsTheTemplateTable) {
    moduleUnderTest();
    HMODULE dll = GetModuleHandleA("Quenbar.dll");
    ASSERT_NE(dll, nullptr);
    HRSRC found =
        FindResourceExA(dll, reinterpret_cast<LPCSTR>(RT_DIALOG), MAKEINTRESOURCEA(IDD_PROPDIALOG),
                        MAKELANGID(LANG_ITALIAN, SUBLANG_ITALIAN));
    ASSERT_NE(found, nullptr) << "no Italian dialog 9000";
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(dll, found)));
    ASSERT_NE(data, nullptr);

    const qbui::DialogTemplate& t = kPanelTemplate;
    EXPECT_EQ(t.language, MAKELANGID(LANG_ITALIAN, SUBLANG_ITALIAN));
    TemplateReader r(data);
    EXPECT_EQ(r.word(), 1);       // version
    EXPECT_EQ(r.word(), 0xFFFF);  // extended template
    EXPECT_EQ(r.dword(), 0u);     // help id
    EXPECT_EQ(r.dword(), 0u);     // extended style
    EXPECT_EQ(r.dword(), t.style);
    const uint16_t count = r.word();
    ASSERT_EQ(count, t.controlCount);
    EXPECT_EQ(r.shortValue(), t.x);
    EXPECT_EQ(r.shortValue(), t.y);
    EXPECT_EQ(r.shortValue(), t.cx);
    EXPECT_EQ(r.shortValue(), t.cy);
    EXPECT_EQ(r.stringOrOrdinal(), "");  // no menu
    EXPECT_EQ(r.stringOrOrdinal(), "");  // the dialog class
    EXPECT_EQ(r.stringOrOrdinal(), t.caption);
    EXPECT_EQ(r.word(), t.fontPointSize);
    EXPECT_EQ(r.word(), 0);  // weight
    EXPECT_EQ(r.byte(), 0);  // italic
    EXPECT_EQ(r.byte(), 0);  // character set
    EXPECT_EQ(r.stringOrOrdinal(), t.fontName);

    for (size_t i = 0; i < count; ++i) {
        const qbui::DialogControlTemplate& c = t.controls[i];
        SCOPED_TRACE(testing::Message() << "control " << i + 1 << " id " << c.id);
        r.alignDword();
        EXPECT_EQ(r.dword(), 0u);  // help id
        EXPECT_EQ(r.dword(), 0u);  // extended style
        EXPECT_EQ(r.dword(), c.style);
        EXPECT_EQ(r.shortValue(), c.x);
        EXPECT_EQ(r.shortValue(), c.y);
        EXPECT_EQ(r.shortValue(), c.cx);
        EXPECT_EQ(r.shortValue(), c.cy);
        EXPECT_EQ(static_cast<int32_t>(r.dword()), c.id);
        uint16_t atom = 0;
        const std::string className = r.stringOrOrdinal(&atom);
        EXPECT_EQ(classOf(atom, className), c.controlClass) << className;
        EXPECT_EQ(r.stringOrOrdinal(), c.text);
        const uint16_t extra = r.word();
        r.skip(extra);
    }
}

TEST(PanelTemplate, DialogManagerMadeTheControlsInTemplateOrder) {
    HostedEffect hosted;
    HWND panel = hosted->getPanelWindow();
    ASSERT_NE(panel, nullptr);
    const char* classNames[] = {"Button", "Edit", "Static", "ComboBox"};
    HWND child = GetWindow(panel, GW_CHILD);
    for (size_t i = 0; i < kPanelTemplate.controlCount; ++i) {
        const qbui::DialogControlTemplate& c = kPanelTemplate.controls[i];
        SCOPED_TRACE(c.id);
        ASSERT_NE(child, nullptr);
        const int id = GetDlgCtrlID(child);
        EXPECT_TRUE(id == c.id || (c.id == -1 && id == 0xFFFF)) << id;
        char name[32] = {};
        GetClassNameA(child, name, sizeof name);
        EXPECT_EQ(_stricmp(name, classNames[static_cast<int>(c.controlClass)]), 0) << name;
        EXPECT_EQ((GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE) != 0,
                  (c.style & WS_VISIBLE) != 0);
        child = GetWindow(child, GW_HWNDNEXT);
    }
    EXPECT_EQ(child, nullptr);
}

}  // namespace
