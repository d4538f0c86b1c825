// The user authentication dialog: the login name outside ASCII, the stored
// name of Data002 and its bounds, the one-time mode on a shared printer that
// despools EMF, the store-job box on older systems and what OK writes.
#include <array>
#include <cstring>

#include "platform/SystemInfo.h"
#include "platform/spooler/Printers.h"
#include "tests/ui_dialogs/AuthDialogFixture.h"

namespace zq::test {
namespace {

// Runs the authentication dialogs with scripted input and checks what they show, enable and write.
// A test opens a model, stages function values, the stored record, the thread's user or a reported
// Windows version, and only then runs the dialog. The script samples controls while the window
// exists and ends it with OK or Cancel; the samples and functions are compared after Run has
// returned. The reported Windows version is state outside the fixture, so TearDown resets it.
constexpr int kAuthenticationSettingsDialogInkLine = 1;
constexpr int kAuthenticationSettingsDialogPageLine = 2;

class AuthenticationSettingsDialogTest : public AuthDialogFixture {
protected:
    void TearDown() override
    {
        // TearDown also runs after a failed ASSERT, so a version set by one test does not reach
        // the next.
        zq::platform::ResetReportedWindowsVersion();
        AuthDialogFixture::TearDown();
    }
    // Data002 as the data manager stores it: the words, then the name bytes
    // inverted, and as many of the 84 name bytes as given.
    void StoreRecord(DWORD nameTyped, const std::string& name)
    {
        // Three DWORDs and 84 name bytes make 96. The array starts zeroed and only the bytes of
        // the name are inverted, so "bob" is stored as 9D 90 9D from byte 12 and the plain zero at
        // byte 15 ends it.
        std::array<BYTE, 96> record{};
        // The middle word says whether the name is typed, in the same sense as function 801: 1
        // stands for the typed name.
        const DWORD words[3] = {1, nameTyped, 3};
        std::memcpy(record.data(), words, sizeof(words));
        // The bound of 84 keeps a longer name inside the record. A name of just 84 bytes fills it
        // up to byte 95 and leaves no zero behind it.
        for (std::size_t i = 0; i < name.size() && i < 84; ++i)
            record[12 + i] = static_cast<BYTE>(~static_cast<BYTE>(name[i]));
        ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"Data002"), REG_BINARY, record.data(), 96),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }
    std::u16string ShownUserName(WORD dialogId)
    {
        std::u16string shown;
        // The text is taken inside the script, while the edit control exists, and Cancel then
        // closes the dialog without confirming anything.
        Run(dialogId, [&](HWND dialog) {
            shown = Text(dialog, kAuthUserEdit);
            Click(dialog, kCancel);
        });
        return shown;
    }
};

TEST_F(AuthenticationSettingsDialogTest, ANonAsciiLoginNameOnTheRestrictedPageLineMakesTheNameTyped)
{
    // The object has to be a named local, since a temporary would be gone before the dialog runs.
    ScopedThreadUser user{u"Bj\u00f6rn"};
    ASSERT_TRUE(OpenLine(kAuthenticationSettingsDialogPageLine));
    Select(156, 2);
    // The three locals start at the opposite of what is expected, so a script that never ran would
    // fail the test.
    bool loginEnabled = true;
    bool typedEnabled = true;
    DWORD typed = 0;
    Run(kAuthSheetDialog, [&](HWND dialog) {
        loginEnabled = Enabled(dialog, kAuthLoginRadio);
        typedEnabled = Enabled(dialog, kAuthTypedRadio);
        // Read while the dialog is open, because the change belongs to the running dialog and
        // Cancel follows.
        typed = Current(801);
        Click(dialog, kCancel);
    });
    EXPECT_FALSE(loginEnabled);
    EXPECT_FALSE(typedEnabled);
    EXPECT_EQ(typed, 1u);
}

TEST_F(AuthenticationSettingsDialogTest, TheSheetShowsTheStoredNameOnlyWhenItsFieldEnds)
{
    ASSERT_TRUE(OpenLine(kAuthenticationSettingsDialogInkLine));
    Select(193, 2);
    StoreRecord(1, "bob");
    EXPECT_EQ(ShownUserName(kAuthSheetDialog), u"bob");

    // The manager's remembered name outlasts a dialog. Without clearing it, "bob" from the first
    // run could fill the box and hide how the second record is read.
    manager->RememberedUserName().clear();
    StoreRecord(1, std::string(84, 'x'));
    EXPECT_EQ(ShownUserName(kAuthSheetDialog), u"") << "84 bytes without their end are not a name";
}

TEST_F(AuthenticationSettingsDialogTest, TheStoredModeChecksTheLoginRadioOfItsValue)
{
    ASSERT_TRUE(OpenLine(kAuthenticationSettingsDialogInkLine));
    Select(193, 2);
    StoreRecord(1, "bob");
    bool typedChecked = false;
    bool loginChecked = true;
    Run(kAuthSheetDialog, [&](HWND dialog) {
        // The stored word 1 has to check the radio of entry 1 of function 801 and leave the one of
        // entry 0 unchecked.
        typedChecked = SendMessageW(GetDlgItem(dialog, kAuthTypedRadio), BM_GETCHECK, 0, 0) == BST_CHECKED;
        loginChecked = SendMessageW(GetDlgItem(dialog, kAuthLoginRadio), BM_GETCHECK, 0, 0) == BST_CHECKED;
        Click(dialog, kCancel);
    });
    EXPECT_TRUE(typedChecked);
    EXPECT_FALSE(loginChecked);
}

struct OneTimeCase {
    bool shared;
    DWORD despooling;
    DWORD minor; // of version 6
    bool okEnabled;
};

// The first row meets all three conditions: shared, despooling at 1 and version 6.2. Each further
// row changes just one of them, and that is enough to make OK available again.
const OneTimeCase kOneTimeCases[] = {
    {true, 1, 2, false},
    {true, 1, 1, true},
    {false, 1, 2, true},
    {true, 0, 2, true},
};

TEST_F(AuthenticationSettingsDialogTest, TheOneTimeModeOfASharedPrinterThatDespoolsEmfKeepsOKUnavailable)
{
    for (const OneTimeCase& c : kOneTimeCases) {
        SCOPED_TRACE(::testing::Message()
                     << "shared " << c.shared << ", despooling " << c.despooling << ", 6." << c.minor);
        ASSERT_TRUE(OpenLine(kAuthenticationSettingsDialogInkLine));
        zq::platform::SetReportedWindowsVersion(6, c.minor);
        // This replaces the whole attribute word, so the shared bit is the only one that can be
        // set.
        data->printerInfo.Attributes = c.shared ? PRINTER_ATTRIBUTE_SHARED : 0;
        // SetPrinterDataW takes a pointer to writable bytes, so the constant case value is copied
        // to a local first.
        DWORD value = c.despooling;
        ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"EMFDespoolingSetting"), REG_DWORD,
                                  reinterpret_cast<LPBYTE>(&value), sizeof(value)),
                  static_cast<DWORD>(ERROR_SUCCESS));
        Select(192, 1);
        // Entry 2 of function 193 is the one the template binds to the one-time radio.
        Select(193, 2);
        bool okEnabled = !c.okEnabled;
        Run(kAuthSheetDialog, [&](HWND dialog) {
            okEnabled = Enabled(dialog, kOK);
            Click(dialog, kCancel);
        });
        EXPECT_EQ(okEnabled, c.okEnabled);
    }
}

TEST_F(AuthenticationSettingsDialogTest, TheStoreJobBoxHidesBeforeWindows7)
{
    ASSERT_TRUE(OpenLine(kAuthenticationSettingsDialogInkLine));
    bool visible = false;
    // Version 6.0 is Windows Vista and 6.1 is Windows 7, so the two runs stand on either side of
    // the limit. The second run expects true and so also shows that the script ran.
    zq::platform::SetReportedWindowsVersion(6, 0);
    Run(kAuthSheetDialog, [&](HWND dialog) {
        visible = IsWindowVisible(GetDlgItem(dialog, kAuthStoreJobBox));
        Click(dialog, kCancel);
    });
    EXPECT_FALSE(visible);
    zq::platform::SetReportedWindowsVersion(6, 1);
    Run(kAuthSheetDialog, [&](HWND dialog) {
        visible = IsWindowVisible(GetDlgItem(dialog, kAuthStoreJobBox));
        Click(dialog, kCancel);
    });
    EXPECT_TRUE(visible);
}

TEST_F(AuthenticationSettingsDialogTest, AtPrintTimeOKWithTheLoginNameWritesIt)
{
    ScopedThreadUser user{u"alice"};
    ASSERT_TRUE(OpenLine(kAuthenticationSettingsDialogInkLine));
    // Function 801 is left at its default 0, the login name, and 802 starts empty. At print time
    // OK fills that empty name, whereas the sheet dialog keeps it empty.
    Select(192, 1);
    Select(193, 3);
    const int result = Run(kAuthPrintDialog, [&](HWND dialog) {
        EXPECT_EQ(Text(dialog, kAuthLoginStatic), u"alice");
        Click(dialog, kOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(String(802), u"alice");
}

// On the sheet, an empty name already stands for the login name (a job takes
// the name of the user who prints it): OK keeps it empty, so a dialog opened
// and confirmed without a change stores nothing, and writes the login name
// only in place of another name.
TEST_F(AuthenticationSettingsDialogTest, OnTheSheetOKWritesTheLoginNameOnlyInPlaceOfAnother)
{
    ScopedThreadUser user{u"alice"};
    ASSERT_TRUE(OpenLine(kAuthenticationSettingsDialogInkLine));
    for (const char16_t* held : {u"", u"dave"}) {
        // Each round sets 802 afresh, so the result of the first does not decide the second: ""
        // stays "" and "dave" becomes "alice".
        SetString(802, held);
        const int result = Run(kAuthSheetDialog, [&](HWND dialog) {
            EXPECT_EQ(Text(dialog, kAuthLoginStatic), u"alice");
            Click(dialog, kOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(String(802), std::u16string(held).empty() ? u"" : u"alice");
    }
}

TEST_F(AuthenticationSettingsDialogTest, ATypedNameMustFitItsLengthBeforeOK)
{
    ASSERT_TRUE(OpenLine(kAuthenticationSettingsDialogInkLine));
    Select(192, 1);
    Select(193, 3);
    Select(801, 1);
    std::vector<bool> okStates;
    const int result = Run(kAuthPrintDialog, [&](HWND dialog) {
        // Function 802 needs 1 to 20 characters, so the empty box holds OK back and the five of
        // "carol" release it.
        okStates.push_back(Enabled(dialog, kOK));
        Type(dialog, kAuthUserEdit, u"carol");
        okStates.push_back(Enabled(dialog, kOK));
        Click(dialog, kOK);
    });
    EXPECT_EQ(okStates, (std::vector<bool>{false, true}));
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(String(802), u"carol");
}

} // namespace
} // namespace zq::test
