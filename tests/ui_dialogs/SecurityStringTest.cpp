// Security strings go into the stamp text as lines of their own at the
// remembered caret, within 64 characters (and three lines where the layout
// allows only three); slot 1 has no document-name placeholder.
#include <gtest/gtest.h>

#include "tests/stamp/StampTestSupport.h"
#include "tests/ui_dialogs/StampDialogFixture.h"
#include "ui/dialogs/SecurityString.h"

namespace zq::test {
namespace {

constexpr WORD kSecurityDialog = 3860;
constexpr int kSecurityButton = 2972, kUserButton = 3861, kDocumentButton = 3867, kCancelButton = 2;

// Each row gives a text, a caret and the expected text and caret. The new caret ends up behind the
// inserted string: in the first row caret 5 lies between the two b's, the string becomes a line of
// its own starting at offset 8, and 8 + 6 = 14.
TEST(SecurityStringInsertion, TheCaretDecidesTheLine)
{
    const struct {
        std::u16string text;
        int caret;
        std::u16string result;
        int newCaret;
    } cases[] = {
        {u"aa\r\nbb\r\ncc", 5, u"aa\r\nbb\r\n'user'\r\ncc", 14}, // middle of the second line
        {u"aa\r\nbb\r\ncc", 0, u"'user'\r\naa\r\nbb\r\ncc", 6},  // at the start
        {u"", 0, u"'user'", 6},                                  // into an empty text
        {u"aa\r\nbb", 4, u"aa\r\n'user'\r\nbb", 10},             // just after a line break: the line above
        {u"aa\r\nbb", 5, u"aa\r\nbb\r\n'user'", 14},             // in the last line: appended
        {u"aa\r\n\r\n", 99, u"aa\r\n'user'", 10},                // trailing breaks go, the caret is limited
    };
    for (const auto& c : cases) {
        // Text and caret are both read and changed by the call, so each row works on copies and
        // the table keeps its inputs for the failure messages.
        std::u16string text = c.text;
        int caret = c.caret;
        ASSERT_TRUE(UIProc::InsertSecurityString(text, caret, u"'user'", false)) << zq::WideToUtf8(c.text);
        EXPECT_EQ(text, c.result) << zq::WideToUtf8(c.text) << " at " << c.caret;
        EXPECT_EQ(caret, c.newCaret) << zq::WideToUtf8(c.text) << " at " << c.caret;
    }
}

TEST(SecurityStringInsertion, ATextThatWouldPassItsLimitsIsLeftAlone)
{
    std::u16string text(60, u'x');
    int caret = 60;
    // A refused call must leave both arguments as they were. The sum counts the line break that
    // has to go between the old text and the new line.
    EXPECT_FALSE(UIProc::InsertSecurityString(text, caret, u"'user'", false)) << "60 + 2 + 6 > 64";
    EXPECT_EQ(text, std::u16string(60, u'x'));
    EXPECT_EQ(caret, 60);
    text = std::u16string(56, u'x');
    // The caret is still 60 here, past the end of the 56 characters, so this also needs the caret
    // to be limited. 64 itself is still allowed.
    EXPECT_TRUE(UIProc::InsertSecurityString(text, caret, u"'user'", false)) << "56 + 2 + 6 = 64";

    // Three lines of 7 characters in all; with a break and 'pc' that makes 13, far below 64, so
    // only the line limit can refuse it. The last argument turns that limit on.
    text = u"a\r\nb\r\nc";
    caret = 1;
    EXPECT_FALSE(UIProc::InsertSecurityString(text, caret, u"'pc'", true)) << "a fourth line";
    // The same text and caret pass without the line limit, which relies on the refused call before
    // it having changed neither.
    EXPECT_TRUE(UIProc::InsertSecurityString(text, caret, u"'pc'", false));
    text = u"a\r\nb";
    caret = 1;
    // Two lines plus the new one make exactly three, the most the limit allows.
    EXPECT_TRUE(UIProc::InsertSecurityString(text, caret, u"'pc'", true));
}

TEST(SecurityStringInsertion, EachCodeHasItsPlaceholder)
{
    const std::pair<int, const char16_t*> codes[] = {{8, u"'user'"},  {9, u"'pc'"},   {10, u"'ip'"}, {11, u"'date'"},
                                                     {12, u"'time'"}, {13, u"'doc'"}, {14, u"'col'"}};
    for (auto [code, placeholder] : codes)
        EXPECT_EQ(UIProc::SecurityStringOfCode(code), placeholder);
    // A code outside 8 to 14 gives an empty string instead of a placeholder.
    EXPECT_EQ(UIProc::SecurityStringOfCode(2), u"");
}

class SecurityStringDialogTest : public StampDialogFixture {
protected:
    void SetUp() override
    {
        StampDialogFixture::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the data
        // manager and the package without checking them again.
        ASSERT_TRUE(OpenStamps());
    }
};

TEST_F(SecurityStringDialogTest, TheChosenPlaceholderGoesIntoTheStampText)
{
    SetString(41, u"aa\r\nbb\r\ncc");
    ASSERT_EQ(Stamps()->slot0.SetItem(stamptest::Int(2), Stamp::Style), 1);
    ASSERT_EQ(Stamps()->slot0.SetItem(stamptest::Int(2), Stamp::Type), 1);
    // The string is checked inside the script because the script never closes the stamp dialog:
    // the dialog then ends with -1 and its changes are rolled back.
    RunStampDialog(kStampDialog, 0, [&](HWND dialog) {
        HWND text = GetDlgItem(dialog, 2964);
        SetFocus(text);
        // Caret 5 with an empty selection is the middle of "bb", so the placeholder is expected as
        // a new line below it and above "cc".
        SendMessageW(text, EM_SETSEL, 5, 5);
        SetFocus(GetDlgItem(dialog, kSecurityButton)); // the text keeps its caret as it loses the focus
        // The script has to be set before the click, because the click opens the security dialog
        // and something must press a button in it.
        zq::ui::SetDialogScript(kSecurityDialog,
                                [](HWND security) { zq::ui::ClickButton(GetDlgItem(security, kUserButton)); });
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kSecurityButton)));
        EXPECT_EQ(String(41), u"aa\r\nbb\r\n'user'\r\ncc");

        zq::ui::SetDialogScript(kSecurityDialog,
                                [](HWND security) { zq::ui::ClickButton(GetDlgItem(security, kCancelButton)); });
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kSecurityButton)));
        EXPECT_EQ(String(41), u"aa\r\nbb\r\n'user'\r\ncc") << "cancel inserts nothing";
    });
}

TEST_F(SecurityStringDialogTest, SlotOneHasNoDocumentNameButton)
{
    for (int slot : {0, 1}) {
        // Starts as false, so slot 0 passes only if the script ran and found the button visible.
        bool shown = false;
        zq::ui::SetDialogScript(kSecurityDialog, [&](HWND security) {
            shown = IsWindowVisible(GetDlgItem(security, kDocumentButton));
            zq::ui::ClickButton(GetDlgItem(security, kCancelButton));
        });
        // Opened directly with the slot number, without a stamp dialog around it; the script's
        // cancel click lets DoModal return.
        UIProc::CSecurityStringAddDialog dialog(kSecurityDialog, package.get(), slot);
        dialog.DoModal(nullptr);
        EXPECT_EQ(shown, slot == 0) << slot;
    }
}

} // namespace
} // namespace zq::test
