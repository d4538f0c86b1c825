// The user stamp dialog: the list limits, the administrator lock's id range,
// the name and the text following each other, overwriting and deleting
// stored stamps, the presets that use a deleted stamp and the stamp the
// dialog leaves chosen when it closes.
#include <gtest/gtest.h>

#include "services/UCFileManager.h"
#include "settings/CoreBaseInfo.h"
#include "settings/EngineNodeUtil.h"
#include "tests/ui_dialogs/StampDialogFixture.h"
#include "ui/dialogs/DialogUserStamp.h"

namespace zq::test {
namespace {

using UICore::CNodeDataAccessor;

constexpr WORD kUserDialog = 2940;
// OK and Cancel use the standard ids 1 and 2, which the stamp dialog shares for OK; the last test
// relies on that.
constexpr int kList = 2941, kDialogUserStampName = 2942, kDialogUserStampPictureRadio = 2944,
              kDialogUserStampText = 2945, kLock = 2935, kDialogUserStampSave = 2948, kDialogUserStampDelete = 2949,
              kDialogUserStampOK = 1, kDialogUserStampCancel = 2;
// Presets are elements of this function, stamps are elements of function 40. The two number their
// elements separately, so a preset and a stamp may both be 10000.
constexpr DWORD kDialogUserStampPresetFunction = 111;

std::u16string WindowText(HWND dialog, int id)
{
    WCHAR buffer[300] = {};
    GetDlgItemTextW(dialog, id, buffer, 300);
    return buffer;
}

// Reads the names in list order. LB_GETTEXT is given no length, so a name has to stay below 64
// characters.
std::vector<std::u16string> ListEntries(HWND dialog)
{
    std::vector<std::u16string> entries;
    HWND list = GetDlgItem(dialog, kList);
    const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        WCHAR text[64] = {};
        SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        entries.push_back(text);
    }
    return entries;
}

// The stamp model with the user presets' function; without the new stamp
// (9999) when asked.
std::string UserStampModel(bool withNewStamp)
{
    std::string model = StampModelSections();
    // 13 is the length of the searched element text, so exactly that element is removed. If the
    // model stopped containing it, find would return npos and replace would throw instead of
    // leaving the stamp in unnoticed.
    if (!withNewStamp)
        model.replace(model.find("<E e=\"9999\"/>"), 13, "");
    // Inserting before the last closing tag makes the preset function the final child of the
    // element that holds the model's functions.
    model.insert(model.rfind("</f>"), ListFunction(kDialogUserStampPresetFunction, {0}, 0));
    return model;
}

// The helpers work on the engine directly, so that a test can prepare stamps and presets without
// the dialog and check what the dialog recorded independently of what it shows.
class DialogUserStampTest : public StampDialogFixture {
protected:
    // Saving writes the user data: the engine gets the user's files.
    bool OpenUserStamps(bool withNewStamp = true)
    {
        // The options and sub managers have to be set before Open, which builds the engine from
        // them.
        engineOptions.printer = printer;
        engineOptions.userFiles = &files;
        pendingSubManagers.push_back(std::make_unique<MessageIdsSubManager>());
        pendingSubManagers.push_back(std::make_unique<StampIdsSubManager>());
        return Open(UserStampModel(withNewStamp));
    }

    // The registered script refers to this method's parameter and is only usable until the call
    // returns; DoModal runs it within that time. The mode goes to the dialog unchanged.
    INT_PTR RunUserStampDialog(int mode, const std::function<void(HWND)>& script)
    {
        zq::ui::SetDialogScript(kUserDialog, [&](HWND dialog) { script(dialog); });
        UIProc::CDialogUserStamp dialog(kUserDialog, package.get(), mode, 0);
        return dialog.DoModal(nullptr);
    }

    // A stored text stamp as an earlier session left it.
    void AddStamp(DWORD id, const std::u16string& name, const std::u16string& text)
    {
        // The stamp is recorded from the current settings: the text is set for a moment, functions
        // 41, 42 and 43 are recorded into the element, and the former text is put back. Picture
        // and type are recorded as they happen to stand.
        const CNodeDataAccessor element = CNodeDataAccessor::Element(40, id);
        ASSERT_EQ(engine->AddCustomElement(40, id, nullptr), S_OK);
        const DWORD maxLength = 31;
        // The length passed includes the terminator, while the limit of 31 is the one the dialog
        // applies to names as well.
        ASSERT_EQ(engine->SetElementString(element, UICore::NodeKind::Name, name.c_str(),
                                           static_cast<DWORD>(name.size() + 1), &maxLength),
                  S_OK);
        const std::u16string before = String(41);
        SetString(41, text);
        ASSERT_EQ(engine->SetRecommendFromCurrent(element, {41, 42, 43}, 1), S_OK);
        SetString(41, before);
    }

    // A user preset that selects the stamp.
    void AddPresetUsing(DWORD presetId, DWORD stampId)
    {
        // Same approach as AddStamp: the stamp is chosen just long enough to record functions 40
        // and 41 into the preset, then the former choice returns. The preset therefore also holds
        // the text that was current at that moment.
        const DWORD before = Value(40);
        ASSERT_EQ(engine->AddCustomElement(kDialogUserStampPresetFunction, presetId, nullptr), S_OK);
        Set(40, stampId);
        ASSERT_EQ(engine->SetRecommendFromCurrent(CNodeDataAccessor::Element(kDialogUserStampPresetFunction, presetId),
                                                  {40, 41}, 1),
                  S_OK);
        Set(40, before);
    }

    // A failed lookup leaves 0, so 0 stands both for no recorded entry and for a recorded choice
    // of element 0.
    DWORD RecommendedStamp(DWORD presetId)
    {
        DWORD eid = 0;
        engine->GetRecommendedElementId(CNodeDataAccessor::Element(kDialogUserStampPresetFunction, presetId), 40, &eid);
        return eid;
    }

    // Reads the text recorded inside the stamp, not the current one that String(41) returns; the
    // two differ while an edit is unsaved.
    std::u16string RecordedText(DWORD stampId)
    {
        WCHAR text[80] = {};
        engine->GetValueString(CNodeDataAccessor::RecommendEntry(41, 0, 40, stampId), UICore::NodeKind::String, text,
                               80);
        return text;
    }

    // A failed read counts as not locked, so a test that expects no lock should first make sure
    // the element exists.
    bool AdminLocked(DWORD id)
    {
        LONG lock = 0;
        return engine->GetAttribute(CNodeDataAccessor::Element(40, id), UICore::EngineAttr::AdminLock, &lock) == S_OK &&
               lock != 0;
    }

    std::vector<std::u16string> Shown()
    {
        std::vector<std::u16string> texts;
        for (const auto& box : zq::ui::ShownMessageBoxes())
            texts.push_back(box.text);
        return texts;
    }

    // A member rather than a local of OpenUserStamps, because the engine options keep its address
    // after that method returns.
    FileUtil::CUCFileManager files;
};

// The limit is reached with stamps placed directly in the engine, so the dialog's first save is
// already the eleventh.
TEST_F(DialogUserStampTest, TheEleventhUserStampIsRefusedWithTheLimit)
{
    ASSERT_TRUE(OpenUserStamps());
    // Ids 10100 to 10109 with the names Stamp A to Stamp J, all distinct so that none can be taken
    // for another.
    for (DWORD i = 0; i < 10; ++i)
        AddStamp(10100 + i, u"Stamp " + std::u16string(1, static_cast<char16_t>(u'A' + i)), u"x");
    RunUserStampDialog(0, [&](HWND dialog) {
        EXPECT_EQ(ListEntries(dialog).size(), 10u);
        zq::ui::ClearMessageBoxes();
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kDialogUserStampName), u"Eleventh"));
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kDialogUserStampSave)));
        EXPECT_EQ(Shown(), std::vector<std::u16string>{u"No more than 10 user stamps."});
        EXPECT_EQ(ListEntries(dialog).size(), 10u);
    });
    UICore::AccessorList users;
    // Asks the engine as well as the list box, since a stamp could have been added without being
    // listed. The new stamp 9999 is not part of the 10.
    ASSERT_EQ(engine->GetElementList(40, &users, 1), S_OK);
    EXPECT_EQ(users.size(), 10u) << "nothing added";
}

// Two stamps are saved in one session, one with the box checked and one without. Each range starts
// on its own, so the ids are 20000 and 10000 rather than consecutive.
TEST_F(DialogUserStampTest, TheLockBoxDecidesWhetherTheStampIsTheAdministrators)
{
    ASSERT_TRUE(OpenUserStamps());
    RunUserStampDialog(0, [&](HWND dialog) {
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kDialogUserStampName), u"Boss"));
        ASSERT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kLock)));
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kLock)));
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kDialogUserStampSave)));
        EXPECT_EQ(ListEntries(dialog), std::vector<std::u16string>{u"Boss"});

        // A changed name makes the second save a new stamp: 20000 still records Boss afterwards.
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kDialogUserStampName), u"Mine"));
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kDialogUserStampText), u"Mine too"));
        // The click toggles the box, so it is sent only when the box is still checked; an
        // unconditional click could lock the second stamp.
        if (IsDlgButtonChecked(dialog, kLock) == BST_CHECKED) {
            ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kLock)));
        }
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kDialogUserStampSave)));
    });
    ASSERT_NE(engine->FindElementNode(40, 20000), nullptr) << "checked: from 20000";
    EXPECT_TRUE(AdminLocked(20000));
    // No text was typed for this stamp; the name filled it in.
    EXPECT_EQ(RecordedText(20000), u"Boss");
    ASSERT_NE(engine->FindElementNode(40, 10000), nullptr) << "unchecked: from 10000";
    EXPECT_FALSE(AdminLocked(10000));
    EXPECT_EQ(RecordedText(10000), u"Mine too");
}

TEST_F(DialogUserStampTest, AUserWhoMayNotAdministerHasNoLockBox)
{
    ASSERT_TRUE(OpenUserStamps());
    // Function 110 at 0 takes the administrator right away. It is set before the dialog opens, and
    // a name is entered as in the lock test, so the right is the only difference between them.
    Set(110, 0);
    RunUserStampDialog(0, [&](HWND dialog) {
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kDialogUserStampName), u"Mine"));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kLock)));
    });
}

// The link between the fields runs from name to text until the text is edited by hand; after that
// a new name leaves the text alone.
TEST_F(DialogUserStampTest, TheNameFillsTheTextUntilTheTextIsEdited)
{
    ASSERT_TRUE(OpenUserStamps());
    RunUserStampDialog(0, [&](HWND dialog) {
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kDialogUserStampName), u"Draft"));
        EXPECT_EQ(String(41), u"Draft");
        EXPECT_EQ(WindowText(dialog, kDialogUserStampText), u"Draft");
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kDialogUserStampText), u"Secret"));
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kDialogUserStampName), u"Draft 2"));
        EXPECT_EQ(String(41), u"Secret") << "independent once the text was edited";
        EXPECT_EQ(WindowText(dialog, kDialogUserStampName), u"Draft 2");
    });
}

// The link also works the other way for an empty entry. The name is cut to its limit of 31
// characters, which here ends at the first letter of the last word.
TEST_F(DialogUserStampTest, ATextTypedIntoAnEmptyEntryNamesTheStamp)
{
    ASSERT_TRUE(OpenUserStamps());
    RunUserStampDialog(0, [&](HWND dialog) {
        ASSERT_TRUE(
            zq::ui::ReplaceText(GetDlgItem(dialog, kDialogUserStampText), u"A text longer than thirty-one characters"));
        EXPECT_EQ(WindowText(dialog, kDialogUserStampName), u"A text longer than thirty-one c");
    });
}

TEST_F(DialogUserStampTest, SavingRecordsTheStampSettingsAndOKChoosesTheStamp)
{
    ASSERT_TRUE(OpenUserStamps());
    // A leftover picture path is planted so that the test can see it is not recorded into a text
    // stamp.
    SetString(42, u"/tmp/old.bmp");
    const INT_PTR result = RunUserStampDialog(0, [&](HWND dialog) {
        // Save becomes available only once there is a name, and Delete only once a stored stamp is
        // selected, so the states are checked before and after each step.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kDialogUserStampSave))) << "nothing to save yet";
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kDialogUserStampDelete))) << "the new stamp cannot be deleted";
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kDialogUserStampName), u"Draft"));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kDialogUserStampSave)));
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kDialogUserStampSave)));
        EXPECT_EQ(ListEntries(dialog), std::vector<std::u16string>{u"Draft"});
        EXPECT_EQ(SendMessageW(GetDlgItem(dialog, kList), LB_GETCURSEL, 0, 0), 0) << "the saved entry is selected";
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kDialogUserStampDelete)));
        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kDialogUserStampOK)));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(RecordedText(10000), u"Draft");
    DWORD type = 0;
    EXPECT_EQ(engine->GetRecommendedElementId(CNodeDataAccessor::Element(40, 10000), 43, &type), S_OK);
    // Type 2 is the text type; the picture radio writes 3.
    EXPECT_EQ(type, 2u);
    WCHAR path[300] = {};
    engine->GetValueString(CNodeDataAccessor::RecommendEntry(42, 0, 40, 10000), UICore::NodeKind::String, path, 300);
    EXPECT_EQ(std::u16string(path), u"") << "a text stamp records no picture";
    // Recording function 40 into an element of function 40 would make the stamp recommend a stamp
    // choice of its own, so this lookup has to fail.
    DWORD own = 0;
    EXPECT_NE(engine->GetRecommendedElementId(CNodeDataAccessor::Element(40, 10000), 40, &own), S_OK)
        << "the stamp choice is not recorded into its own element";
    EXPECT_EQ(Value(40), 10000u) << "OK chose the saved stamp";
}

// The answers must run in this order. Refusing first leaves Old for the second round; the other
// way round, the stamp would already hold New when the refusal is checked.
TEST_F(DialogUserStampTest, OverwritingAsksFirstAndMayBeRefused)
{
    ASSERT_TRUE(OpenUserStamps());
    AddStamp(10000, u"Mine", u"Old");
    for (const int answer : {IDCANCEL, IDOK}) {
        RunUserStampDialog(0, [&](HWND dialog) {
            ASSERT_TRUE(zq::ui::SelectListItem(GetDlgItem(dialog, kList), 0));
            EXPECT_EQ(WindowText(dialog, kDialogUserStampName), u"Mine");
            EXPECT_EQ(String(41), u"Old") << "the chosen stamp's text is applied";
            ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kDialogUserStampText), u"New"));
            zq::ui::ClearMessageBoxes();
            // Queued before the click, because the question is asked and answered while the click
            // on Save is being handled.
            zq::ui::QueueMessageBoxAnswer(answer);
            ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kDialogUserStampSave)));
            EXPECT_EQ(Shown(), std::vector<std::u16string>{u"Overwrite the stamp?"});
            zq::ui::ClickButton(GetDlgItem(dialog, kDialogUserStampCancel));
        });
        EXPECT_EQ(RecordedText(10000), answer == IDOK ? u"New" : u"Old") << answer;
    }
}

// The stamp is the current choice and is also used by a preset, so deleting it has to move both:
// the preset while the dialog is still open, the current choice by the time it has closed.
TEST_F(DialogUserStampTest, DeletingTheOpeningStampLeavesTheNewStampAndSwitchesItsPresets)
{
    ASSERT_TRUE(OpenUserStamps());
    AddStamp(10000, u"Mine", u"Old");
    AddPresetUsing(10000, 10000);
    Set(40, 10000);
    const INT_PTR result = RunUserStampDialog(0, [&](HWND dialog) {
        ASSERT_TRUE(zq::ui::SelectListItem(GetDlgItem(dialog, kList), 0));
        zq::ui::QueueMessageBoxAnswer(IDOK);
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kDialogUserStampDelete)));
        EXPECT_TRUE(ListEntries(dialog).empty());
        EXPECT_EQ(WindowText(dialog, kDialogUserStampName), u"");
        // Read inside the script to prove that the switch does not wait for OK.
        EXPECT_EQ(RecommendedStamp(10000), 9999u) << "the preset follows at once";
        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kDialogUserStampOK)));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(engine->FindElementNode(40, 10000), nullptr);
    EXPECT_EQ(Value(40), 9999u);
}

// With 9999 taken out of the model there is no new stamp to fall back to, so both the current
// choice and the preset end at 0.
TEST_F(DialogUserStampTest, WithoutAUsableNewStampDeletingLeavesNoStamp)
{
    ASSERT_TRUE(OpenUserStamps(false));
    AddStamp(10000, u"Mine", u"Old");
    AddPresetUsing(10000, 10000);
    Set(40, 10000);
    RunUserStampDialog(0, [&](HWND dialog) {
        ASSERT_TRUE(zq::ui::SelectListItem(GetDlgItem(dialog, kList), 0));
        zq::ui::QueueMessageBoxAnswer(IDOK);
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kDialogUserStampDelete)));
        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kDialogUserStampOK)));
    });
    EXPECT_EQ(Value(40), 0u);
    // Checked only after the dialog has closed, unlike the test with a new stamp, since the preset
    // is switched later in this case.
    EXPECT_EQ(RecommendedStamp(10000), 0u) << "the preset gets the fallback when the dialog closes";
}

// Both the list and the engine are checked, so a stamp removed from only one of them would be
// noticed.
TEST_F(DialogUserStampTest, ARefusedDeleteKeepsTheStamp)
{
    ASSERT_TRUE(OpenUserStamps());
    AddStamp(10000, u"Mine", u"Old");
    RunUserStampDialog(0, [&](HWND dialog) {
        ASSERT_TRUE(zq::ui::SelectListItem(GetDlgItem(dialog, kList), 0));
        zq::ui::QueueMessageBoxAnswer(IDCANCEL);
        zq::ui::ClickButton(GetDlgItem(dialog, kDialogUserStampDelete));
        EXPECT_EQ(ListEntries(dialog), std::vector<std::u16string>{u"Mine"});
    });
    EXPECT_NE(engine->FindElementNode(40, 10000), nullptr);
}

// The picture radio changes the engine at once, so Cancel has to write the opening type and text
// back rather than merely close.
TEST_F(DialogUserStampTest, CancelOnTheNewStampPutsTheOpeningValuesBack)
{
    ASSERT_TRUE(OpenUserStamps());
    Set(40, 9999);
    SetString(41, u"Opening");
    const INT_PTR result = RunUserStampDialog(0, [&](HWND dialog) {
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kDialogUserStampPictureRadio)));
        EXPECT_EQ(Value(43), 3u);
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kDialogUserStampCancel)));
    });
    // Callers cannot tell Cancel from OK by the result; only the restored values show the
    // difference.
    EXPECT_EQ(result, IDOK) << "the dialog ends through OK";
    EXPECT_EQ(Value(40), 9999u);
    EXPECT_EQ(Value(43), 2u);
    EXPECT_EQ(String(41), u"Opening");
}

// Stamp 1 cannot be edited here, so the dialog switches to 9999 while it is open. Cancel must
// return to the choice remembered at opening, not to the stamp being edited.
TEST_F(DialogUserStampTest, ABuiltInStampChosenAtOpeningIsChosenAgainOnCancel)
{
    ASSERT_TRUE(OpenUserStamps());
    Set(40, 1);
    RunUserStampDialog(0, [&](HWND dialog) {
        EXPECT_EQ(Value(40), 9999u) << "the dialog edits the new stamp";
        EXPECT_EQ(Value(43), 2u);
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kDialogUserStampCancel)));
    });
    EXPECT_EQ(Value(40), 1u);
}

// This runs the stamp dialog, not the user stamp dialog. The current text differs from the
// recorded one before it opens, so a plain OK is enough to carry the edit into the stamp.
TEST_F(DialogUserStampTest, TheStampDialogsOKKeepsTheEditInTheChosenUserStampAndItsPresets)
{
    ASSERT_TRUE(OpenUserStamps());
    AddStamp(10000, u"Mine", u"Old");
    AddPresetUsing(10000, 10000);
    Set(40, 10000);
    SetString(41, u"Edited");
    const INT_PTR result = RunStampDialog(kStampDialog, 0, [&](HWND dialog) {
        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kDialogUserStampOK)));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(RecordedText(10000), u"Edited");
    // The preset holds its own copy of function 41, so updating the stamp alone would leave the
    // preset with an outdated text.
    WCHAR presetText[80] = {};
    engine->GetValueString(CNodeDataAccessor::RecommendEntry(41, 0, kDialogUserStampPresetFunction, 10000),
                           UICore::NodeKind::String, presetText, 80);
    EXPECT_EQ(std::u16string(presetText), u"Edited") << "the preset using the stamp follows";
}

} // namespace
} // namespace zq::test
