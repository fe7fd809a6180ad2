// The numeric fields of the panel as a user meets them: commits by Enter, by loss of focus and
// by the wheel, their bounds and formatting, and the notice posted to the panel.
#include <cfloat>
#include <cstring>
#include <string>

#include "tests/panel/panel_test_support.h"

namespace {

using panel_test::PanelTest;

enum class Action { Enter, LoseFocus, Wheel };

struct FieldCase {
    const char* name;
    int field;  // IDC_MU: decimals allowed; IDC_DELAY: integer field
    double minValue;
    double maxValue;
    uint8_t allowDecimals;
    const char* typed;
    Action action;
    short delta;
    const char* expected;
    bool posts;
};

// The fields' settings come from the panel; the bounds and the decimals switch are set per case.
const FieldCase kFieldCases[] = {
    {"DecimalNotchUpSmallestDigit", IDC_MU, 0.0, 0.9999999999, 1, "0.000000001", Action::Wheel, 120,
     "0.000000002", true},
    {"DecimalNotchDownSmallestDigit", IDC_MU, 0.0, 0.9999999999, 1, "0.000000001", Action::Wheel,
     -120, "0.000000000", true},
    {"DecimalNotchUpOneDecimal", IDC_MU, 0.0, 0.9999999999, 1, "0.5", Action::Wheel, 120, "0.6",
     true},
    {"DecimalNotchUpRelativeStep", IDC_MU, 0.0, 0.9999999999, 1, "0.500000000", Action::Wheel, 120,
     "0.506000000", true},
    {"DecimalNotchUpLargeValue", IDC_MU, 0.0, 1000.0, 1, "100.0", Action::Wheel, 120, "101.2",
     true},
    {"PointWithoutDecimalsStepsAsInteger", IDC_MU, 0.0, 1000.0, 1, "5.", Action::Wheel, 120, "6",
     true},
    {"IntegerNotchUp", IDC_DELAY, 0.0, 10.0, 0, "3", Action::Wheel, 120, "4", true},
    {"IntegerFractionOfNotchStillPosts", IDC_DELAY, 0.0, 10.0, 0, "3", Action::Wheel, 60, "3",
     true},
    {"IntegerNotchDown", IDC_DELAY, 0.0, 10.0, 0, "3", Action::Wheel, -240, "1", true},
    {"NoDecimalsRoundsCommit", IDC_DELAY, 0.0, 10.0, 0, "3.7", Action::Enter, 0, "4", true},
    {"NoDecimalsNotchFromFraction", IDC_DELAY, 0.0, 10.0, 0, "3.7", Action::Wheel, 120, "5", true},
    {"NotchAtUpperBoundStaysAndPosts", IDC_DELAY, 0.0, 10.0, 0, "10", Action::Wheel, 120, "10",
     true},
    {"ExponentCountsAsDecimals", IDC_MU, 0.0, 0.9999999999, 1, "1.5e-3", Action::Enter, 0, "0.0015",
     true},
    {"AboveBoundKeepsTypedDecimals", IDC_MU, 0.0, 10.0, 1, "12.345", Action::LoseFocus, 0, "10.000",
     true},
    {"NoNumberGoesToLowerBound", IDC_DELAY, 2.0, 999999.0, 1, "abc", Action::Enter, 0, "2", true},
    {"NoNumberWithinBoundsIsZero", IDC_DELAY, 0.0, 10.0, 0, "abc", Action::LoseFocus, 0, "0", true},
    {"EmptyTextCommitsAsZero", IDC_MU, 0.0, 0.9999999999, 1, "", Action::Enter, 0, "0", true},
    {"CrossedBoundsFromAbove", IDC_DELAY, 5.0, 1.0, 0, "7", Action::Enter, 0, "5", true},
    {"CrossedBoundsFromBelow", IDC_DELAY, 5.0, 1.0, 0, "0", Action::Enter, 0, "5", true},
    // Words and other notations are not numbers: they never become an infinity or a NaN.
    {"InfinityWordIsNotANumber", IDC_MU, 0.0, 0.9999999999, 1, "inf", Action::Enter, 0, "0", true},
    {"NanWordIsNotANumber", IDC_DELAY, 0.0, 10.0, 0, "nan", Action::Enter, 0, "0", true},
    {"SignedInfinityIsNotANumber", IDC_DELAY, 0.0, 10.0, 0, "-infinity", Action::Enter, 0, "0",
     true},
    {"HexadecimalStopsAtTheX", IDC_DELAY, 0.0, 10.0, 0, "0x8", Action::Enter, 0, "0", true},
    {"OverflowIsTheLargestValueBounded", IDC_MU, 0.0, 0.9999999999, 1, "1e999", Action::Enter, 0,
     "1", true},
    {"LeadingSpacesAndSign", IDC_MU, -5.0, 5.0, 1, "  -2.25", Action::Enter, 0, "-2.25", true},
};

class FieldCommitTest : public PanelTest, public ::testing::WithParamInterface<FieldCase> {};

CEditExt& fieldObject(PropDialog& dialog, int id) {
    return id == IDC_MU ? dialog.m_edMu : id == IDC_DELAY ? dialog.m_edDelay : dialog.m_edLength;
}

TEST_P(FieldCommitTest, ShowsBoundedFormattedValueAndPostsItsId) {
    const FieldCase& c = GetParam();
    CEditExt& field = fieldObject(dialog(), c.field);
    field.m_dMinValue = c.minValue;
    field.m_dMaxValue = c.maxValue;
    field.m_bAllowDecimals = c.allowDecimals;
    HWND edit = item(c.field);
    ASSERT_NE(edit, nullptr);

    panel_test::replaceText(edit, c.typed);
    switch (c.action) {
        case Action::Enter:
            EXPECT_EQ(panel_test::pressEnter(edit), 1);
            break;
        case Action::LoseFocus:
            panel_test::loseFocus(edit);
            break;
        case Action::Wheel:
            panel_test::turnWheel(edit, c.delta);
            break;
    }

    EXPECT_EQ(windowText(edit), c.expected);
    EXPECT_STREQ(field.m_szLastText, c.expected);
    const auto commit = takeCommit();
    ASSERT_EQ(commit.has_value(), c.posts);
    if (commit) {
        EXPECT_EQ(*commit, static_cast<WPARAM>(c.field));
        // One notice per commit.
        EXPECT_FALSE(takeCommit().has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldCommitTest, ::testing::ValuesIn(kFieldCases),
                         [](const ::testing::TestParamInfo<FieldCase>& param) {
                             return std::string(param.param.name);
                         });

using FieldTest = PanelTest;

TEST_F(FieldTest, UnchangedTextCommitsNothingButEnterIsConsumed) {
    HWND mu = item(IDC_MU);
    EXPECT_EQ(panel_test::pressEnter(mu), 1);
    panel_test::loseFocus(mu);
    EXPECT_EQ(windowText(mu), "0.000000001");
    EXPECT_FALSE(takeCommit().has_value());

    // After a commit the committed text is the new base.
    panel_test::replaceText(mu, "0.25");
    panel_test::pressEnter(mu);
    ASSERT_TRUE(takeCommit().has_value());
    panel_test::pressEnter(mu);
    panel_test::loseFocus(mu);
    EXPECT_FALSE(takeCommit().has_value());
}

TEST_F(FieldTest, TextRetypedToTheCommittedOneCommitsNothing) {
    HWND delay = item(IDC_DELAY);
    panel_test::replaceText(delay, "7");
    panel_test::replaceText(delay, "1");
    panel_test::loseFocus(delay);
    EXPECT_FALSE(takeCommit().has_value());
}

TEST_F(FieldTest, WheelIsLeftAloneWhereNotEnabled) {
    // The length field keeps the wheel off.
    HWND length = item(IDC_LENGTH);
    panel_test::turnWheel(length, 120);
    EXPECT_EQ(windowText(length), "16");
    EXPECT_FALSE(takeCommit().has_value());
}

TEST_F(FieldTest, WheelStepsWhatIsShownEvenUncommitted) {
    HWND delay = item(IDC_DELAY);
    panel_test::replaceText(delay, "7");
    panel_test::turnWheel(delay, 120);
    EXPECT_EQ(windowText(delay), "8");
    EXPECT_EQ(takeCommit(), static_cast<WPARAM>(IDC_DELAY));
    // The step committed the text: losing the focus now commits nothing more.
    panel_test::loseFocus(delay);
    EXPECT_FALSE(takeCommit().has_value());
}

TEST_F(FieldTest, EnterThroughTheHostLoopReachesTheField) {
    // A host loop hands keys to the dialog manager first; Enter must still commit the field
    // rather than become the dialog's OK command.
    HWND mu = item(IDC_MU);
    panel_test::replaceText(mu, "2.5");
    panel_test::pressEnterThroughHostLoop(mu);
    EXPECT_EQ(windowText(mu), "1.0");
}

TEST_F(FieldTest, FieldAsksTheDialogManagerForEnterOnly) {
    HWND mu = item(IDC_MU);
    MSG enter{};
    enter.hwnd = mu;
    enter.message = WM_KEYDOWN;
    enter.wParam = VK_RETURN;
    MSG tab = enter;
    tab.wParam = VK_TAB;
    const auto enterCode =
        SendMessage(mu, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter));
    const auto tabCode = SendMessage(mu, WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&tab));
    EXPECT_NE(enterCode & DLGC_WANTALLKEYS, 0);
    EXPECT_EQ(tabCode & DLGC_WANTALLKEYS, 0);
    // The edit control's own answer is kept.
    EXPECT_NE(tabCode & DLGC_WANTCHARS, 0);
}

TEST_F(FieldTest, CarriageReturnCharacterNeverReachesTheControl) {
    HWND mu = item(IDC_MU);
    EXPECT_EQ(SendMessage(mu, WM_CHAR, 13, 0), 0);
    EXPECT_EQ(windowText(mu), "0.000000001");
    EXPECT_FALSE(takeCommit().has_value());
}

TEST_F(FieldTest, PostedNoticeArrivesAfterTheCommitReturns) {
    HWND delay = item(IDC_DELAY);
    panel_test::replaceText(delay, "4");
    panel_test::pressEnter(delay);
    // Still in the queue: posted, not sent.
    EXPECT_EQ(takeCommit(), static_cast<WPARAM>(IDC_DELAY));
}

// Texts far longer than any the panel allows stay within the field's 2048-byte cache.
TEST_F(FieldTest, HundredsOfDecimalsStayWithinTheCache) {
    HWND mu = item(IDC_MU);
    const std::string typed = "0." + std::string(1500, '5');
    panel_test::replaceText(mu, typed.c_str());
    panel_test::pressEnter(mu);
    const std::string shown = windowText(mu);
    EXPECT_EQ(shown.size(), 1502u);
    EXPECT_EQ(shown.substr(0, 12), "0.5555555555");
    EXPECT_LT(std::strlen(dialog().m_edMu.m_szLastText), sizeof dialog().m_edMu.m_szLastText);
}

TEST_F(FieldTest, LargestValueWithManyDecimalsIsCutAtTheCache) {
    CEditExt& field = dialog().m_edMu;
    field.m_dMaxValue = DBL_MAX;
    field.m_dMinValue = -DBL_MAX;
    HWND mu = item(IDC_MU);
    // 1e308 with 2000 characters after the point: 309 digits, the point and 2000 decimals
    // would be 2310 characters.
    const std::string typed = "1." + std::string(1996, '0') + "e308";
    panel_test::replaceText(mu, typed.c_str());
    panel_test::pressEnter(mu);
    const std::string shown = windowText(mu);
    EXPECT_EQ(shown.size(), 2047u);
    EXPECT_EQ(shown.substr(0, 10), "1000000000");
    EXPECT_EQ(shown[309], '.');
    EXPECT_EQ(takeCommit(), static_cast<WPARAM>(IDC_MU));

    // A wheel step from there stays finite.
    panel_test::replaceText(mu, "1.5e999");
    panel_test::turnWheel(mu, 0);
    const std::string stepped = windowText(mu);
    EXPECT_EQ(stepped.substr(0, 17), "17976931348623157");
    EXPECT_EQ(stepped.find("nan"), std::string::npos);
    EXPECT_EQ(stepped.find("inf"), std::string::npos);
}

TEST_F(FieldTest, ValueTextSetByTheOwnerIsTheNewBase) {
    // The owner's SetValueText: shown and cached alike, nothing posted. The module's own
    // initialisation used it for "1".
    EXPECT_STREQ(dialog().m_edDelay.m_szLastText, "1");
    EXPECT_STREQ(dialog().m_edLength.m_szLastText, "16");
    EXPECT_FALSE(takeCommit().has_value());
}

}  // namespace

namespace {

using FocusTest = panel_test::PanelTest;

TEST_F(FocusTest, MovingTheFocusAwayCommitsAnEditedField) {
    // A shown panel, as the host shows it, so that the window system moves the real focus.
    ShowWindow(panel(), SW_SHOW);
    HWND mu = item(IDC_MU);
    HWND delay = item(IDC_DELAY);
    SetFocus(mu);
    ASSERT_EQ(GetFocus(), mu);
    panel_test::replaceText(mu, "0.75");
    SetFocus(delay);
    EXPECT_EQ(GetFocus(), delay);
    EXPECT_EQ(takeCommit(), static_cast<WPARAM>(IDC_MU));
    // Unchanged delay: leaving it commits nothing.
    SetFocus(mu);
    EXPECT_FALSE(takeCommit().has_value());
    ShowWindow(panel(), SW_HIDE);
}

}  // namespace
