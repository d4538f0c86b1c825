// The page printer's job password dialog: the record's texts into the
// confidential-job items and back, and dialog 5550 driven by a script as a
// user would fill it in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/uiexp/PasswordDialogPage.h"
#include "platform/Identity.h"
#include "platform/ui/UiDriver.h"
#include "services/TraceLog.h"
#include "tests/api_uiexp/PasswordDialogFixture.h"
#include "tests/services/TraceTestSupport.h"

namespace zq::test {
namespace {

constexpr DWORD kUserNameItem = 312;
constexpr DWORD kJobNameItem = 313;
constexpr DWORD kPasswordItem = 314;

// What the user does in the dialog: the texts typed over the three fields
// (none: the field is left as it came) and the button pressed.
struct UserInput {
    const char16_t* user = nullptr;
    const char16_t* job = nullptr;
    const char16_t* password = nullptr;
    int button = kOKButton;
};

class PasswordDialogPageTest : public PasswordDialogFixture {
protected:
    // The script of the next run of dialog 5550; ran tells whether it did.
    void Script(const UserInput& input)
    {
        zq::ui::SetDialogScript(kPasswordDialog, [this, input](HWND dialog) {
            ran = true;
            passwordStyle = static_cast<DWORD>(GetWindowLongW(GetDlgItem(dialog, kPasswordEdit), GWL_STYLE));
            const std::pair<int, const char16_t*> fields[] = {
                {kUserNameEdit, input.user}, {kJobNameEdit, input.job}, {kPasswordEdit, input.password}};
            for (const auto& [id, text] : fields) {
                if (text != nullptr) {
                    EXPECT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, id), text)) << id;
                }
            }
            shownUser = zq::ui::WindowText(GetDlgItem(dialog, kUserNameEdit));
            EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, input.button)));
        });
    }

    bool ran = false;
    DWORD passwordStyle = 0;
    std::u16string shownUser;
};

TEST_F(PasswordDialogPageTest, TheObjectBindsThePageLinesItemsOnlyForAPrinter)
{
    UIExpFunc::CPasswordDialogPage page;
    EXPECT_EQ(page.GetDialogId(), 5550);
    EXPECT_EQ(page.Initialize(nullptr), 0);
    EXPECT_FALSE(page.IsReady());
    EXPECT_EQ(page.Items().switchItem, 443u) << "the common ids until bound";
    ASSERT_EQ(page.Initialize(PagePrinter()), 1);
    EXPECT_TRUE(page.IsReady());
    EXPECT_EQ(page.Items().switchItem, 311u);
    EXPECT_EQ(page.Items().jobPassword, 314u);
    EXPECT_EQ(page.Items().userName, 312u);
    EXPECT_EQ(page.Items().jobName, 313u);
}

TEST_F(PasswordDialogPageTest, FieldsGoIntoTheItemsAndComeBackInTheAnsiCodePage)
{
    UIExpFunc::CPasswordDialogPage page;
    ASSERT_EQ(page.Initialize(PagePrinter()), 1);
    char field[16] = {};
    EXPECT_EQ(page.GetItemAsAnsi(kJobNameItem, field, sizeof(field)), 0) << "an empty item";
    std::memcpy(field, "keep", 5);
    EXPECT_EQ(page.GetItemAsAnsi(kJobNameItem, field, sizeof(field)), 0);
    EXPECT_STREQ(field, "keep") << "an empty item leaves the field alone";

    EXPECT_EQ(page.SetItemFromAnsi(kUserNameItem, "Ren\xe9", 16), 1);
    char user[16];
    std::memset(user, 'z', sizeof(user));
    ASSERT_EQ(page.GetItemAsAnsi(kUserNameItem, user, sizeof(user)), 1);
    EXPECT_STREQ(user, "Ren\xe9");
    EXPECT_EQ(user[15], '\0') << "the rest of the field is cleared";

    // A field without a terminator is read to its size, and a text that does
    // not fit a field with its terminator leaves the field cleared.
    const char unterminated[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    EXPECT_EQ(page.SetItemFromAnsi(kUserNameItem, unterminated, sizeof(unterminated)), 1);
    char small[8];
    std::memset(small, 'z', sizeof(small));
    EXPECT_EQ(page.GetItemAsAnsi(kUserNameItem, small, sizeof(small)), 0);
    EXPECT_EQ(std::string(small, sizeof(small)), std::string(8, '\0'));
    ASSERT_EQ(page.GetItemAsAnsi(kUserNameItem, user, sizeof(user)), 1);
    EXPECT_STREQ(user, "abcdefgh");

    EXPECT_EQ(page.SetItemFromAnsi(kUserNameItem, nullptr, 16), 0);
    EXPECT_EQ(page.SetItemFromAnsi(kUserNameItem, "", 16), 0) << "the conversion gives nothing";
    EXPECT_EQ(page.SetItemFromAnsi(kPasswordItem, "12345", 8), 0) << "longer than the password item takes";
    EXPECT_EQ(page.SetItemFromAnsi(9999, "x", 8), 0) << "no such item";
}

TEST_F(PasswordDialogPageTest, TheTypedNamesAndPasswordComeBackInTheRecord)
{
    Script({u"carol", u"Quarterly", u"2468", kOKButton});
    SJobPasswordRecord record = PasswordRecord("", "bob", "draft");
    // The third argument is never read: an address that cannot be.
    EXPECT_EQ(Show(&record, reinterpret_cast<void*>(1)), ZQ_PASSWORD_CONFIRMED);
    EXPECT_TRUE(ran);
    EXPECT_EQ(shownUser, u"carol");
    EXPECT_NE(passwordStyle & ES_PASSWORD, 0u) << "the password is typed blind";
    EXPECT_STREQ(record.userName, "carol");
    EXPECT_STREQ(record.jobName, "Quarterly");
    EXPECT_STREQ(record.jobPassword, "2468");
    EXPECT_EQ(record.reserved[0], 0xA5);
}

TEST_F(PasswordDialogPageTest, TheDialogShowsTheCallersNamesAndKeepsAJobNameTheUserEmptied)
{
    zq::ui::SetDialogScript(kPasswordDialog, [this](HWND dialog) {
        ran = true;
        EXPECT_EQ(zq::ui::WindowText(GetDlgItem(dialog, kUserNameEdit)), u"dave");
        EXPECT_EQ(zq::ui::WindowText(GetDlgItem(dialog, kJobNameEdit)), u"memo");
        EXPECT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kJobNameEdit), u""));
        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kOKButton)));
    });
    SJobPasswordRecord record = PasswordRecord("1357", "dave", "memo");
    EXPECT_EQ(Show(&record), ZQ_PASSWORD_CONFIRMED);
    EXPECT_TRUE(ran);
    EXPECT_STREQ(record.jobName, "memo");
    EXPECT_STREQ(record.jobPassword, "1357");
}

TEST_F(PasswordDialogPageTest, CancelLeavesTheRecordAsItWas)
{
    Script({u"mallory", u"other", u"9999", kCancelButton});
    SJobPasswordRecord record = PasswordRecord("1111", "erin", "plan");
    const SJobPasswordRecord before = record;
    EXPECT_EQ(Show(&record), ZQ_PASSWORD_REFUSED);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(SameRecord(record, before));
}

TEST_F(PasswordDialogPageTest, OKWithoutAPasswordHandsNothingUsableBack)
{
    Script({u"frank", u"notes", nullptr, kOKButton});
    SJobPasswordRecord record = PasswordRecord("", "", "");
    EXPECT_EQ(Show(&record), ZQ_PASSWORD_REFUSED);
    EXPECT_TRUE(ran) << "empty fields still show the dialog";
    EXPECT_EQ(record.jobPassword[0], '\0');
}

TEST_F(PasswordDialogPageTest, AFieldTheItemCannotTakeRefusesWithoutShowingTheDialog)
{
    Script({nullptr, nullptr, nullptr, kOKButton});
    // The page model's password item takes four characters.
    SJobPasswordRecord record = PasswordRecord("12345", "gina", "list");
    const SJobPasswordRecord before = record;
    EXPECT_EQ(Show(&record), ZQ_PASSWORD_REFUSED);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(SameRecord(record, before));
}

TEST_F(PasswordDialogPageTest, WhenTheDialogCannotBeShownOnlyAGivenPasswordIsUsed)
{
    ScopedThreadUser user{u"abcdefghijklmnopqrst"};
    // No script ends the dialog: it cannot be shown.
    SJobPasswordRecord empty = PasswordRecord("", "", "job");
    const SJobPasswordRecord before = empty;
    EXPECT_EQ(Show(&empty), ZQ_PASSWORD_REFUSED);
    EXPECT_TRUE(SameRecord(empty, before)) << "no password is made up, no user name filled";

    SJobPasswordRecord given = PasswordRecord("4321", "", "job");
    EXPECT_EQ(Show(&given), ZQ_PASSWORD_CONFIRMED);
    EXPECT_STREQ(given.jobPassword, "4321");
    EXPECT_STREQ(given.userName, "abcdefghijklmno");
    EXPECT_STREQ(given.jobName, "job");
}

TEST_F(PasswordDialogPageTest, NoRecordMeansNoDialog)
{
    Script({nullptr, nullptr, nullptr, kOKButton});
    EXPECT_EQ(Show(nullptr), ZQ_PASSWORD_REFUSED);
    SJobPasswordRecord record = PasswordRecord("1", "u", "j");
    EXPECT_EQ(show_(nullptr, &record, nullptr), ZQ_PASSWORD_NO_DIALOG);
    EXPECT_FALSE(ran);
}

// The hex forms in which a dump would show the text: single bytes and UTF-16.
std::vector<std::string> DumpForms(const std::string& text)
{
    std::string bytes;
    std::string wide;
    for (unsigned char c : text) {
        char hex[8];
        std::snprintf(hex, sizeof(hex), "%02x ", c);
        bytes += hex;
        wide += std::string(hex) + "00 ";
    }
    return {text, bytes, wide};
}

// Nothing on the dialog's way writes the password to the trace, in clear or
// as a dump, while the trace is on.
TEST_F(PasswordDialogPageTest, ThePasswordNeverReachesTheTraceLog)
{
    SetTraceMode(kTraceModeWrite);
    Script({u"henry", u"Budget", u"8642", kOKButton});
    SJobPasswordRecord record = PasswordRecord("", "", "");
    ASSERT_EQ(Show(&record), ZQ_PASSWORD_CONFIRMED);
    ASSERT_STREQ(record.jobPassword, "8642");
    const std::string trace = TraceText();
    for (const std::string& form : DumpForms("8642"))
        EXPECT_EQ(trace.find(form), std::string::npos) << form;
}

} // namespace
} // namespace zq::test
