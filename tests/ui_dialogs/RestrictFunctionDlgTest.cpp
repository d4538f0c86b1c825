// The restricted-function dialog: the character sets of its boxes, what OK
// keeps under the driver's per-user key (the password only protected), and
// the failure that keeps the dialog open instead of pretending the values
// were kept.
#include <string.h>

#include <vector>

#include "platform/DataProtection.h"
#include "tests/ui_dialogs/AuthDialogFixture.h"

namespace zq::test {
namespace {

// Drives the restricted-function dialog with scripted typing and button presses, then reads the
// two values it leaves under the current user's registry key. TypeAndOK makes the whole pass
// through the dialog; StoredUser and StoredPassword turn the raw bytes from UserValue back into
// text, the password by way of CryptUnprotectData. SetUp must open the line before a test can run
// the dialog.
class RestrictFunctionDlgTest : public AuthDialogFixture {
protected:
    void SetUp() override
    {
        AuthDialogFixture::SetUp();
        ASSERT_TRUE(OpenLine(1));
    }
    // Types into both boxes and presses OK; the dialog's result and whether
    // it was still open after OK.
    int TypeAndOK(const std::u16string& user, const std::u16string& password, bool* stayedOpen = nullptr)
    {
        return Run(kRestrictDialog, [&](HWND dialog) {
            Type(dialog, kRestrictUser, user);
            Type(dialog, kRestrictPassword, password);
            Click(dialog, kOK);
            // OK may already have destroyed the window, so its existence is tested first. A dialog
            // still open is then cancelled to end the run, and for that case the result is
            // IDCANCEL.
            const bool open = IsWindow(dialog) && IsWindowVisible(dialog) && IsWindowEnabled(dialog);
            if (stayedOpen)
                *stayedOpen = open;
            if (open)
                Click(dialog, kCancel);
        });
    }
    static std::vector<BYTE> UserValue(const char16_t* name, DWORD* type = nullptr)
    {
        BYTE buffer[512] = {};
        DWORD size = sizeof(buffer);
        DWORD valueType = 0;
        // A missing value, or one larger than the 512-byte buffer, gives an empty vector and
        // leaves type unset. For a string, size counts the terminator as well.
        if (RegGetValueW(HKEY_CURRENT_USER, kUserKey, name, RRF_RT_ANY, &valueType, buffer, &size) != ERROR_SUCCESS)
            return {};
        if (type)
            *type = valueType;
        return std::vector<BYTE>(buffer, buffer + size);
    }
    static std::u16string StoredUser()
    {
        std::vector<BYTE> bytes = UserValue(u"ZQRFUM");
        // Two zero bytes guarantee a terminator even when nothing was read. A missing name and an
        // empty one therefore both come back as empty text, and only the size from UserValue tells
        // them apart.
        bytes.resize(bytes.size() + 2, 0);
        return std::u16string(reinterpret_cast<const char16_t*>(bytes.data()));
    }
    static std::u16string StoredPassword()
    {
        std::vector<BYTE> blob = UserValue(u"ZQRFPW");
        DATA_BLOB in{static_cast<DWORD>(blob.size()), blob.data()};
        DATA_BLOB out{0, nullptr};
        // The marker text keeps a missing or undecryptable password distinct from an empty one.
        if (blob.empty() || !CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out))
            return u"<unreadable>";
        std::u16string text(reinterpret_cast<const char16_t*>(out.pbData), out.cbData / 2);
        // CryptUnprotectData allocates the output, so it is released here once the text has been
        // copied.
        LocalFree(out.pbData);
        // Going through c_str ends the text at the first null, so a terminator inside the
        // protected data does not upset comparisons.
        return text.c_str();
    }
};

TEST_F(RestrictFunctionDlgTest, ThePasswordRefusesColonAndSemicolonAndTheNameRefusesABlank)
{
    std::u16string user;
    std::u16string password;
    Run(kRestrictDialog, [&](HWND dialog) {
        Type(dialog, kRestrictUser, u"ab c_1");
        Type(dialog, kRestrictPassword, u"a b:c;d~");
        user = Text(dialog, kRestrictUser);
        password = Text(dialog, kRestrictPassword);
        EXPECT_EQ(GetWindowLongW(GetDlgItem(dialog, kRestrictPassword), GWL_STYLE) & ES_PASSWORD, ES_PASSWORD);
        Click(dialog, kCancel);
    });
    // The name box drops the underscore along with the blank, while the password box keeps its
    // blank and the tilde.
    EXPECT_EQ(user, u"abc1");
    EXPECT_EQ(password, u"a bcd~");
}

TEST_F(RestrictFunctionDlgTest, OKKeepsFifteenCharactersOfTheNameAndTwentyThreeOfThePassword)
{
    // Twenty letters are cut after "o", the fifteenth; the 29 password characters are cut after
    // ten digits and the thirteen letters up to "m".
    EXPECT_EQ(TypeAndOK(u"abcdefghijklmnopqrst", u"0123456789abcdefghijklmnopqrs"), IDOK);
    EXPECT_EQ(StoredUser(), u"abcdefghijklmno");
    EXPECT_EQ(StoredPassword(), u"0123456789abcdefghijklm");
    DWORD type = 0;
    UserValue(u"ZQRFUM", &type);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(UserValue(u"ZQRFUM").size(), 32u) << "fifteen characters and the terminator";
}

TEST_F(RestrictFunctionDlgTest, ThePasswordIsNeverStoredInClear)
{
    ASSERT_EQ(TypeAndOK(u"carol", u"s3cret pass"), IDOK);
    const std::vector<BYTE> blob = UserValue(u"ZQRFPW");
    // Needed because the searches below would also find nothing in an empty blob.
    ASSERT_FALSE(blob.empty());
    const std::u16string clear = u"s3cret";
    const auto* wide = reinterpret_cast<const BYTE*>(clear.data());
    const std::string narrow = "s3cret";
    // Both encodings are searched, as UTF-16 bytes and as single bytes, and without a terminator
    // so that a match inside longer text counts too.
    EXPECT_EQ(std::search(blob.begin(), blob.end(), wide, wide + clear.size() * 2), blob.end());
    EXPECT_EQ(std::search(blob.begin(), blob.end(), narrow.begin(), narrow.end()), blob.end());
    EXPECT_EQ(StoredPassword(), u"s3cret pass");
}

TEST_F(RestrictFunctionDlgTest, EmptyBoxesStoreAnEmptyNameAndAnEmptyProtectedPassword)
{
    EXPECT_EQ(TypeAndOK(u"", u""), IDOK);
    // Two bytes are the terminator alone, which proves that the value exists.
    EXPECT_EQ(UserValue(u"ZQRFUM").size(), 2u);
    EXPECT_EQ(StoredUser(), u"");
    EXPECT_EQ(StoredPassword(), u"");
}

TEST_F(RestrictFunctionDlgTest, TwoPrintersOfOneDriverShareTheStoredName)
{
    ASSERT_EQ(TypeAndOK(u"carol", u"pw"), IDOK);
    // Only the printer's name changes between the two runs, so the second name must replace
    // "carol".
    data->printerInfo.pPrinterName = const_cast<LPWSTR>(u"Lab");
    SetString(451, u"");
    bool sameNameSeen = false;
    EXPECT_EQ(TypeAndOK(u"dave", u"pw2"), IDOK);
    sameNameSeen = StoredUser() == u"dave";
    EXPECT_TRUE(sameNameSeen) << "one value under the driver's key, whichever printer wrote it";
}

TEST_F(RestrictFunctionDlgTest, WithoutThePrinterInformationOKSaysSoAndTheDialogStaysOpen)
{
    data->hasPrinterInfo = false;
    bool stayedOpen = false;
    // IDCANCEL comes from the Cancel that TypeAndOK presses after finding the dialog still open,
    // not from OK.
    EXPECT_EQ(TypeAndOK(u"carol", u"pw", &stayedOpen), IDCANCEL);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(zq::ui::ShownMessageBoxes().size(), 1u);
    EXPECT_NE(zq::ui::ShownMessageBoxes()[0].text.find(u"could not be kept"), std::u16string::npos);
    // Even an empty stored name would take two bytes, so an empty result means that no name was
    // written.
    EXPECT_TRUE(UserValue(u"ZQRFUM").empty());
    EXPECT_TRUE(UserValue(u"ZQRFPW").empty());
}

} // namespace
} // namespace zq::test
