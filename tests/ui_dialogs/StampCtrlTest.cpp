// The stamp controls store in the form of their function's value type and
// enable themselves against the stamp dialog's lock and edit rights; the
// text-order box needs two non-empty lines; the font combo lists the
// display's faces once each and shows the face the display draws with.
#include <gtest/gtest.h>

#include "tests/ui_dialogs/StampDialogFixture.h"
#include "ui/dialogs/StampControls.h"

namespace zq::test {
namespace {

constexpr int kListCheck = 2951, kIntegerCheck = 2952, kOrderCheck = 2953, kStampCtrlText = 2954, kFace = 2955;
constexpr int kStampCtrlAngle = 2956, kStampCtrlName = 2957, kTypeRadio = 2958;
// The text-order box is left out because it also depends on the text: with the model's empty text
// it is disabled even when the others are enabled, and the size comparisons below would fail.
constexpr int kStampControls[] = {kListCheck,      kIntegerCheck,  kStampCtrlText, kFace,
                                  kStampCtrlAngle, kStampCtrlName, kTypeRadio};

class StampCtrlTest : public StampDialogFixture {
protected:
    void SetUp() override
    {
        StampDialogFixture::SetUp();
        ASSERT_TRUE(OpenWith(StampModelSections()));
    }
    // Which of the stamp controls are enabled when the dialog opens.
    std::vector<int> EnabledControls(int mode)
    {
        // Only ids from kStampControls are collected, once each, so a result of the same size as
        // the array means that all of them are enabled.
        std::vector<int> enabled;
        RunStampDialog(kStampControlsDialog, mode, [&](HWND dialog) {
            for (int id : kStampControls)
                if (IsWindowEnabled(GetDlgItem(dialog, id)))
                    enabled.push_back(id);
        });
        return enabled;
    }
};

TEST_F(StampCtrlTest, ACheckBoxStoresAnIntegerOrAnElementByTheFunctionsType)
{
    const INT_PTR result = RunStampDialog(kStampControlsDialog, 0, [&](HWND dialog) {
        // Both boxes have the same control type in the template; only the model makes function 52
        // a list and 57 an integer.
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kListCheck)));
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kIntegerCheck)));
        // Read while the dialog is still open: the click stores at once and does not wait for OK.
        EXPECT_EQ(Value(52), 1u) << "the list function's element 1";
        LONG value = -1;
        engine->GetIntValue(57, &value, nullptr, nullptr, 0);
        EXPECT_EQ(value, 1) << "the integer function's value 1";
        // A second click on the same box has to take the integer from 1 back to 0.
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kIntegerCheck)));
        engine->GetIntValue(57, &value, nullptr, nullptr, 0);
        EXPECT_EQ(value, 0);
        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 1)));
    });
    EXPECT_EQ(result, IDOK);
    // OK keeps the change, whereas a dialog left open by its script has its changes rolled back.
    EXPECT_EQ(Value(52), 1u) << "kept by OK";
}

TEST_F(StampCtrlTest, TheSliderStoresItsPositionAsTheValue)
{
    RunStampDialog(kStampControlsDialog, 0, [&](HWND dialog) {
        // 900 lies within the function's range of 0 to 3600 and differs from its starting value of
        // 450, so the stored value must come from the move.
        ASSERT_TRUE(zq::ui::MoveTrackbar(GetDlgItem(dialog, kStampCtrlAngle), 900));
        LONG value = -1;
        engine->GetIntValue(49, &value, nullptr, nullptr, 0);
        EXPECT_EQ(value, 900);
    });
}

TEST_F(StampCtrlTest, EveryStampControlIsEnabledForAnEditableUnlockedStamp)
{
    Set(40, 1);
    EXPECT_EQ(EnabledControls(0).size(), std::size(kStampControls));
}

TEST_F(StampCtrlTest, TheLockFunctionDisablesEveryStampControlOfTheDocumentSheets)
{
    Set(170, 1);
    EXPECT_TRUE(EnabledControls(0).empty());
}

TEST_F(StampCtrlTest, TheSlotLockDisablesInTheDocumentSheetsButNotInTheDeviceSheets)
{
    // Function 110 keeps its default of 1, so administering is allowed and the slot lock is what
    // disables the controls in mode 0. Mode 1, the device sheets, ignores that lock.
    Set(185, 1);
    Set(40, 20001); // an administrator stamp may be edited in the device sheets
    EXPECT_TRUE(EnabledControls(0).empty());
    EXPECT_EQ(EnabledControls(1).size(), std::size(kStampControls));
}

TEST_F(StampCtrlTest, AnAdministratorStampDisablesThemAllForAUserWhoMayNotAdminister)
{
    Set(40, 20001);
    Set(110, 0);
    EXPECT_TRUE(EnabledControls(0).empty());
    // Only the right to administer changes between the two checks. Each call of EnabledControls
    // opens a new dialog, which sees the new value.
    Set(110, 1);
    EXPECT_EQ(EnabledControls(0).size(), std::size(kStampControls));
}

TEST_F(StampCtrlTest, AUserStampCannotBeEditedFromTheDeviceSheets)
{
    // The mirror image of the administrator stamp: the user stamp is closed to mode 1 and open to
    // mode 0.
    Set(40, 10001);
    EXPECT_TRUE(EnabledControls(1).empty());
    EXPECT_EQ(EnabledControls(0).size(), std::size(kStampControls));
}

TEST_F(StampCtrlTest, TheTextOrderBoxNeedsTwoNonEmptyLines)
{
    // A carriage return, a line feed and the pair of both each end a line, and empty lines do not
    // count. "One\r\n\r\n" therefore has one line, and "\r\nA\r\n\r\nB" has two.
    const std::pair<std::u16string, bool> cases[] = {
        {u"", false},          {u"One", false},           {u"One\r\n", false},
        {u"\r\nTwo", false},   {u"One\r\n\r\n", false},   {u"One\r\nTwo", true},
        {u"One\nTwo\r", true}, {u"\r\nA\r\n\r\nB", true},
    };
    for (const auto& [text, enabled] : cases) {
        // Set before the dialog opens, since the test reads the state the box has at opening.
        SetString(41, text);
        bool shown = false;
        RunStampDialog(kStampControlsDialog, 0,
                       [&](HWND dialog) { shown = IsWindowEnabled(GetDlgItem(dialog, kOrderCheck)); });
        EXPECT_EQ(shown, enabled) << zq::WideToUtf8(text);
    }
    // One text with all three kinds of break; the empty line between c and d is skipped, which
    // leaves a, b, c and d.
    EXPECT_EQ(UIProc::CountNonEmptyLines(u"a\rb\nc\r\n\r\nd"), 4);
}

TEST_F(StampCtrlTest, TheFontComboListsEachDisplayFaceOnceAndShowsTheFaceDrawnWith)
{
    SetString(50, u"Nowhere Sans");
    RunStampDialog(kStampControlsDialog, 0, [&](HWND dialog) {
        HWND combo = GetDlgItem(dialog, kFace);
        const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
        // Without entries the loop below would find no duplicate and pass without checking
        // anything.
        ASSERT_GT(count, 1);
        std::set<std::u16string> faces;
        for (int i = 0; i < count; ++i) {
            WCHAR face[64] = {};
            SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(face));
            // Inserting into the set reports false in second if the face is already there.
            EXPECT_TRUE(faces.insert(face).second) << "listed twice: " << zq::WideToUtf8(face);
        }
        EXPECT_TRUE(faces.count(u"DejaVu Serif"));
        WCHAR shown[64] = {};
        GetWindowTextW(combo, shown, 64);
        EXPECT_EQ(std::u16string(shown), u"DejaVu Sans") << "the missing face shows as its stand-in";

        // A start index of -1 searches the whole list, and the match has to cover the full name,
        // not only its beginning.
        const auto serif = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(u"DejaVu Serif"));
        ASSERT_TRUE(zq::ui::SelectComboItem(combo, static_cast<int>(serif)));
        // Choosing an entry writes its name to function 50 at once and so replaces the missing
        // face.
        EXPECT_EQ(String(50), u"DejaVu Serif");
    });
}

} // namespace
} // namespace zq::test
