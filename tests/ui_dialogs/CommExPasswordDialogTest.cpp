// The confidential job's password dialogs: the character sets of the boxes,
// the confidential-job box that fills the login name or asks, the login-name
// rule for names outside ASCII, and the OK buttons that wait for acceptable
// input.
#include "tests/ui_dialogs/AuthDialogFixture.h"

namespace zq::test {
namespace {

// Checks which characters the password dialogs' boxes keep, when OK becomes available, and what OK
// and Cancel leave in the functions. A test opens a model, sets function values and a thread user,
// and runs a dialog whose script types and clicks; expectations on the functions mostly follow
// once it has closed. Two tests run the job page instead and register a script for the password
// dialog beforehand, because a click on the page may open it as a nested dialog.
constexpr int kCommExPasswordDialogInkLine = 1;
// Like the constant above, this is an entry of function 158, handed to OpenLine.
constexpr int kCommExPasswordDialogPageLine = 2;

class CommExPasswordDialogTest : public AuthDialogFixture {};

// One typed text and what is left of it, for a product line, a value of function 156 and a box.
struct CharCase {
    int line;
    DWORD restriction; // function 156
    int box;
    const char16_t* typed;
    const char16_t* kept;
};

// What each box keeps of a typed text: the names take letters and digits
// only on the restricted page line, the password takes anything and the
// printable-ASCII box never takes a blank.
const CharCase kCharCases[] = {
    {kCommExPasswordDialogPageLine, 2, kUserEdit, u"a b-c", u"abc"},
    {kCommExPasswordDialogPageLine, 2, kJobEdit, u"a b-c", u"abc"},
    {kCommExPasswordDialogPageLine, 2, kPasswordEdit, u"a b-c", u"a b-c"},
    {kCommExPasswordDialogPageLine, 2, kAsciiEdit, u"a b-c", u"ab-c"},
    {kCommExPasswordDialogPageLine, 0, kUserEdit, u"a b-c", u"a b-c"},
    {kCommExPasswordDialogInkLine, 2, kJobEdit, u"a b-c", u"a b-c"},
    {kCommExPasswordDialogInkLine, 0, kAsciiEdit, u"a b-c", u"ab-c"},
};

TEST_F(CommExPasswordDialogTest, EachBoxKeepsOnlyTheCharactersOfItsSet)
{
    for (const CharCase& c : kCharCases) {
        SCOPED_TRACE(::testing::Message() << "line " << c.line << ", 156 at " << c.restriction << ", box " << c.box);
        // The model is opened again for each case, so selections and texts of the previous one do
        // not carry over.
        ASSERT_TRUE(OpenLine(c.line));
        Select(156, c.restriction);
        // Entry 1 of 448 belongs to the typed-name radio 7116, so the user name is one to be
        // typed.
        Select(448, 1);
        Select(449, 1);
        // Function 445 starts as "report"; emptied, the job box shows only what the script typed.
        SetString(445, u"");
        std::u16string shown;
        Run(kPasswordDialogTemplate, [&](HWND dialog) {
            Type(dialog, c.box, c.typed);
            shown = Text(dialog, c.box);
            Click(dialog, kCancel);
        });
        EXPECT_EQ(shown, c.kept);
    }
}

TEST_F(CommExPasswordDialogTest, CheckingTheBoxWithAValidPasswordFillsTheLoginNameWithoutADialog)
{
    ScopedThreadUser user{u"alice"};
    ASSERT_TRUE(OpenLine(kCommExPasswordDialogInkLine));
    // Four characters just meet the minimum of function 446, so checking the box has no need to
    // ask.
    SetString(446, u"1234");
    bool dialogShown = false;
    // This script serves as a detector. If the dialog did open, the flag would record it and
    // Cancel would close it, so the test would fail and not wait for input.
    zq::ui::SetDialogScript(kPasswordDialogTemplate, [&](HWND dialog) {
        dialogShown = true;
        Click(dialog, kCancel);
    });
    Run(kJobPage, [&](HWND page) {
        Click(page, kConfidentialBox);
        // The page ends with OK, so the values checked below are those the user confirmed.
        Click(page, kOK);
    });
    EXPECT_FALSE(dialogShown);
    EXPECT_EQ(Current(443), 1u);
    EXPECT_EQ(String(444), u"alice");
}

TEST_F(CommExPasswordDialogTest, AnEmptyPasswordOpensTheDialogWhoseCancelUnchecksTheBox)
{
    ScopedThreadUser user{u"alice"};
    ASSERT_TRUE(OpenLine(kCommExPasswordDialogInkLine));
    // The password is left at its empty default, below the minimum of 4, so the page has to ask
    // for one.
    bool dialogShown = false;
    bool checkedAfter = true;
    zq::ui::SetDialogScript(kPasswordDialogTemplate, [&](HWND dialog) {
        dialogShown = true;
        Click(dialog, kCancel);
    });
    Run(kJobPage, [&](HWND page) {
        Click(page, kConfidentialBox);
        // The click returns only after the nested dialog has been cancelled, so the box already
        // shows the outcome.
        checkedAfter = SendMessageW(GetDlgItem(page, kConfidentialBox), BM_GETCHECK, 0, 0) == BST_CHECKED;
        // Ending the page with OK matters: the 0 in function 443 then comes from the cancelled
        // password dialog and not from cancelling the page.
        Click(page, kOK);
    });
    EXPECT_TRUE(dialogShown);
    EXPECT_FALSE(checkedAfter);
    EXPECT_EQ(Current(443), 0u);
    EXPECT_EQ(String(444), u"") << "nothing was filled in";
}

TEST_F(CommExPasswordDialogTest, ANonAsciiLoginNameWithRestrictedInputMakesTheNameTyped)
{
    ScopedThreadUser user{u"J\u00f6rg"};
    ASSERT_TRUE(OpenLine(kCommExPasswordDialogPageLine));
    Select(156, 2);
    bool loginRadioEnabled = true;
    DWORD typed = 0;
    Run(kPasswordDialogTemplate, [&](HWND dialog) {
        loginRadioEnabled = Enabled(dialog, kLoginRadio);
        // The forced change to the typed name is visible only while the dialog runs; after Cancel
        // the function is back at 0.
        typed = Current(448);
        Click(dialog, kCancel);
    });
    EXPECT_FALSE(loginRadioEnabled);
    EXPECT_EQ(typed, 1u);
    EXPECT_EQ(Current(448), 0u) << "Cancel rolls the dialog's changes back";

    // This user takes over for the second run, while the first object stays alive until the end of
    // the test. The locals still hold false and 1 from the first run, so the second script has to
    // set them anew.
    ScopedThreadUser ascii{u"jorg"};
    Run(kPasswordDialogTemplate, [&](HWND dialog) {
        loginRadioEnabled = Enabled(dialog, kLoginRadio);
        typed = Current(448);
        Click(dialog, kCancel);
    });
    EXPECT_TRUE(loginRadioEnabled);
    EXPECT_EQ(typed, 0u);
}

TEST_F(CommExPasswordDialogTest, OKWaitsForAPasswordOfTheMinimumLengthAndThenWritesTheTexts)
{
    ScopedThreadUser user{u"alice"};
    ASSERT_TRUE(OpenLine(kCommExPasswordDialogInkLine));
    Select(443, 1);
    Select(448, 1);
    Select(449, 1);
    std::vector<bool> okStates;
    const int result = Run(kPasswordDialogTemplate, [&](HWND dialog) {
        // ES_PASSWORD is a style bit, so masking the style with it leaves either the bit itself or
        // 0.
        EXPECT_EQ(GetWindowLongW(GetDlgItem(dialog, kPasswordEdit), GWL_STYLE) & ES_PASSWORD, ES_PASSWORD);
        // The user name goes in first, so that the length of the password alone decides about OK.
        Type(dialog, kUserEdit, u"bob");
        Type(dialog, kPasswordEdit, u"123");
        okStates.push_back(Enabled(dialog, kOK));
        // The key adds to "123" and gives "1234", which reaches the minimum of 4.
        Type(dialog, kPasswordEdit, u"4");
        okStates.push_back(Enabled(dialog, kOK));
        Click(dialog, kOK);
    });
    EXPECT_EQ(okStates, (std::vector<bool>{false, true}));
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(String(446), u"1234");
    EXPECT_EQ(String(444), u"bob");
    // The job name was not touched, so OK leaves the model's default in place.
    EXPECT_EQ(String(445), u"report");
    EXPECT_EQ(manager->RememberedUserName(), u"bob") << "the typed name outlives the dialog";
}

TEST_F(CommExPasswordDialogTest, CancelKeepsTheFunctionsAsTheyWere)
{
    ASSERT_TRUE(OpenLine(kCommExPasswordDialogInkLine));
    Select(448, 1);
    SetString(446, u"9999");
    Run(kPasswordDialogTemplate, [&](HWND dialog) {
        EXPECT_EQ(Text(dialog, kPasswordEdit), u"9999");
        // Both boxes are changed before Cancel, so the test covers a function that held a text and
        // one that was empty.
        Type(dialog, kPasswordEdit, u"5");
        Type(dialog, kUserEdit, u"eve");
        Click(dialog, kCancel);
    });
    EXPECT_EQ(String(446), u"9999");
    EXPECT_EQ(String(444), u"");
}

// With the login name chosen, OK makes it the job's user in place of another
// name; an empty name already stands for it (a job takes the name of the
// user who prints it) and stays empty, so OK without a change stores nothing.
TEST_F(CommExPasswordDialogTest, WithTheLoginNameChosenOKWritesTheLoginNameInPlaceOfAnother)
{
    ScopedThreadUser user{u"carol"};
    ASSERT_TRUE(OpenLine(kCommExPasswordDialogInkLine));
    // Function 448 stays at its default 0, the login name. "dave" is replaced by "carol", while an
    // empty name remains empty.
    for (const char16_t* held : {u"dave", u""}) {
        SetString(444, held);
        Run(kPasswordDialogTemplate, [&](HWND dialog) {
            EXPECT_EQ(Text(dialog, kLoginStatic), u"carol");
            Click(dialog, kOK);
        });
        EXPECT_EQ(String(444), std::u16string(held).empty() ? u"" : u"carol");
    }
}

TEST_F(CommExPasswordDialogTest, TheOlderDialogOfKind432WantsBothNames)
{
    ASSERT_TRUE(OpenLine(kCommExPasswordDialogPageLine));
    std::vector<bool> okStates;
    const int result = Run(kOlderDialog, [&](HWND dialog) {
        // OK is sampled with no name, with the user alone and with both. The model allows 312 and
        // 313 to be empty, so the demand for both names comes from the dialog and not from their
        // limits. The password box stays empty throughout and does not hold OK back.
        okStates.push_back(Enabled(dialog, kOK));
        Type(dialog, kOlderUser, u"dave");
        okStates.push_back(Enabled(dialog, kOK));
        Type(dialog, kOlderJob, u"memo");
        okStates.push_back(Enabled(dialog, kOK));
        Click(dialog, kOK);
    });
    EXPECT_EQ(okStates, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(String(312), u"dave");
    EXPECT_EQ(String(313), u"memo");
}

TEST_F(CommExPasswordDialogTest, TheOlderDialogShowsTheCurrentTexts)
{
    ASSERT_TRUE(OpenLine(kCommExPasswordDialogPageLine));
    // Set before the dialog opens, since the box takes its text from the function at that point.
    SetString(312, u"dave");
    std::u16string shown;
    Run(kOlderDialog, [&](HWND dialog) {
        shown = Text(dialog, kOlderUser);
        Click(dialog, kCancel);
    });
    EXPECT_EQ(shown, u"dave");
}

} // namespace
} // namespace zq::test
