// The user preset dialog: new presets take the first free id from 10000 and
// are added to the engine before the list, and removed again when a part
// cannot be written; names select presets exactly; overwriting asks every
// time; the maximum counts hidden presets; the stored date is shown in the
// UI language's locale.
#include "platform/gdi/WinGdi.h"
#include "tests/support/TestSupport.h"
#include "tests/ui_framework/TestControls.h"
#include "tests/ui_pages/PresetFixture.h"

#include "ui/pages/DialogUserPreset.h"
#include "ui/pages/DialogUserPresetControls.h"

namespace zq::test {
namespace {

// Numbers of the dialog template and, below, of its controls. Run and GetDlgItem look them up by
// value, so they have to agree with the resources the dialog is built from.
constexpr WORD kDialogUserPresetDialog = 291;
constexpr int kDialogUserPresetList = 2911, kDialogUserPresetName = 2912, kComment = 2913, kDate = 2914,
              kDialogUserPresetSave = 2915, kDialogUserPresetDelete = 2916;
// SetUp sets this bit so that a preset is complete without an icon. With the bit clear and no icon
// chooser in the dialog, a save fails and is undone.
constexpr DWORD kNoPresetIcons = 0x20;

class DialogUserPresetTest : public PresetFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and data is touched once OpenPresets has succeeded. A
        // failed assertion in SetUp makes GoogleTest skip the test body.
        PresetFixture::SetUp();
        ASSERT_TRUE(OpenPresets());
        data->logPrinter.uiFlags = kNoPresetIcons;
    }
    // Asks the engine and not the list control, so a test can tell a preset that is stored from an
    // item that is merely shown.
    bool Has(DWORD id) { return engine->FindElementNode(111, id) != nullptr; }
    std::u16string Child(DWORD id, SHORT child)
    {
        // Zeroed because the result of the read is not checked: if the call writes nothing, the
        // returned text is empty.
        WCHAR buffer[300] = {};
        engine->GetValueString(UICore::CNodeDataAccessor::Element(111, id), child, buffer, 300);
        return buffer;
    }
    // Types a new name and comment and clicks Save.
    static void SaveNew(HWND dialog, const std::u16string& name, const std::u16string& comment = u"")
    {
        // The name goes in first, since the comment field is disabled while the name is blank. A
        // failed assertion leaves this helper but not the calling test, which runs on to its own
        // checks.
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kDialogUserPresetName), name));
        // An empty comment is not typed at all, so the helper does not clear what the field
        // already holds.
        if (!comment.empty()) {
            ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kComment), comment));
        }
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kDialogUserPresetSave)));
    }
};

// Mine gets 10000 and Second 10001. Deleting 10000 opens a gap below 10001, and Third fills that
// gap instead of taking 10002.
TEST_F(DialogUserPresetTest, TheFirstUserPresetIs10000AndItsIdIsTakenAgainAfterItsDeletion)
{
    Run(kDialogUserPresetDialog, [&](HWND dialog) {
        SaveNew(dialog, u"Mine", u"For letters");
        ASSERT_TRUE(Has(10000));
        EXPECT_EQ(Child(10000, UIProc::PresetAttr::NameChild), u"Mine");
        EXPECT_EQ(Child(10000, UIProc::PresetAttr::CommentChild), u"For letters");
        // Starts at a value the check below rejects, so a 0 must have come from the engine.
        LONG icon = -1;
        EXPECT_EQ(
            engine->GetAttribute(UICore::CNodeDataAccessor::Element(111, 10000), UIProc::PresetAttr::IconId, &icon),
            S_OK);
        EXPECT_EQ(icon, 0) << "no icon chooser on a model without preset icons";
        // The date changes from run to run, so it is checked for being readable and not against a
        // fixed text.
        SYSTEMTIME date{};
        EXPECT_TRUE(UIProc::CDialogUserPreset::ParsePresetDate(Child(10000, UIProc::PresetAttr::DateChild), &date));
        EXPECT_EQ(Ids(GetDlgItem(dialog, kDialogUserPresetList)).back(), 10000u);
        SaveNew(dialog, u"Second");
        ASSERT_TRUE(Has(10001));
        // Rows 0 to 3 hold the ids 0, 101, 102 and 103, which puts the first user preset on row 4
        // and the next on row 5.
        ASSERT_TRUE(zq::ui::ClickListViewItem(GetDlgItem(dialog, kDialogUserPresetList), 4)); // 10000
        // Queued before the click, because the confirmation box needs its answer while the click
        // is still being handled.
        zq::ui::QueueMessageBoxAnswer(IDOK);
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kDialogUserPresetDelete)));
        EXPECT_FALSE(Has(10000));
        SaveNew(dialog, u"Third");
        EXPECT_TRUE(Has(10000)) << "the first free id";
        EXPECT_EQ(Child(10000, UIProc::PresetAttr::NameChild), u"Third");
    });
}

TEST_F(DialogUserPresetTest, APresetThatCannotBeWrittenWholeLeavesNothingBehind)
{
    data->logPrinter.uiFlags = 0; // presets with icons, and no icon chooser to give one
    Run(kDialogUserPresetDialog, [&](HWND dialog) {
        SaveNew(dialog, u"Half");
        // Engine and list are checked apart, since the two are filled in separate steps and either
        // could keep a leftover alone.
        EXPECT_FALSE(Has(10000)) << "the element goes again when a part cannot be written";
        EXPECT_EQ(Ids(GetDlgItem(dialog, kDialogUserPresetList)), (std::vector<DWORD>{0, 101, 102, 103}))
            << "and no item names it";
    });
}

TEST_F(DialogUserPresetTest, TheHundredAndFirstSaveShowsTheMaximumCountingHiddenPresets)
{
    // Ids 10000 to 10099 use up the 100 places, so one more preset would have to become 10100, the
    // id looked for at the end.
    for (DWORD id = 10000; id < 10100; ++id)
        AddUserPreset(id, u"2024/1/1/1/1/1/1/1");
    // 0xA710 is 0x2710 (10000) with the bit 0x8000 added, which marks the entry hidden. The list
    // then shows 99 user presets, so counting rows would let the save through.
    WriteOrder({0xA710}); // 10000 hidden
    Run(kDialogUserPresetDialog, [&](HWND dialog) {
        zq::ui::ClearMessageBoxes();
        SaveNew(dialog, u"One more");
        ASSERT_EQ(zq::ui::ShownMessageBoxes().size(), 1u);
        EXPECT_EQ(zq::ui::ShownMessageBoxes()[0].text, u"At most 100 presets can be kept.");
        EXPECT_FALSE(Has(10100));
    });
}

TEST_F(DialogUserPresetTest, AModelPresetsExactNameSelectsItAndDisablesSave)
{
    Run(kDialogUserPresetDialog, [&](HWND dialog) {
        HWND save = GetDlgItem(dialog, kDialogUserPresetSave);
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kDialogUserPresetName), u"Photo"));
        // Row 0 is the default settings' entry, so row 1 is the first model preset, 101.
        EXPECT_EQ(Selected(GetDlgItem(dialog, kDialogUserPresetList)), 1);
        EXPECT_FALSE(IsWindowEnabled(save));
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kDialogUserPresetName), u"photo"));
        EXPECT_EQ(Selected(GetDlgItem(dialog, kDialogUserPresetList)), -1) << "another letter case is a new name";
        EXPECT_TRUE(IsWindowEnabled(save));
        // Save was enabled by the name before, so the first blank name has to switch it off again.
        // White space counts as no name, and the comment field is locked along with Save.
        for (const std::u16string& name : {std::u16string(u"   "), std::u16string(u"\t "), std::u16string()}) {
            ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kDialogUserPresetName), name));
            EXPECT_FALSE(IsWindowEnabled(save)) << zq::WideToUtf8(name);
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kComment)));
        }
    });
    // The limit lies between these two: 63 characters are accepted and 64 are refused.
    EXPECT_TRUE(UIProc::CDialogUserPreset::IsNameInvalid(std::u16string(64, u'a')));
    EXPECT_FALSE(UIProc::CDialogUserPreset::IsNameInvalid(std::u16string(63, u'a')));
}

TEST_F(DialogUserPresetTest, OverwritingAsksEveryTimeAndCancelKeepsTheDate)
{
    // The fields follow SYSTEMTIME: year 2024, month 3, weekday 5, day 15, then 9:07:01 and 250
    // milliseconds. The 5 is therefore Friday and not the day of the month.
    AddUserPreset(10000, u"2024/3/5/15/9/7/1/250");
    Run(kDialogUserPresetDialog, [&](HWND dialog) {
        ASSERT_TRUE(zq::ui::ClickListViewItem(GetDlgItem(dialog, kDialogUserPresetList), 4));
        zq::ui::ClearMessageBoxes();
        zq::ui::QueueMessageBoxAnswer(IDCANCEL);
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kDialogUserPresetSave)));
        ASSERT_EQ(zq::ui::ShownMessageBoxes().size(), 1u);
        EXPECT_EQ(zq::ui::ShownMessageBoxes()[0].text, u"Overwrite the preset?");
        EXPECT_EQ(Child(10000, UIProc::PresetAttr::DateChild), u"2024/3/5/15/9/7/1/250");
        zq::ui::QueueMessageBoxAnswer(IDOK);
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kDialogUserPresetSave)));
        // The fixture's engine has no user data file: the store that follows
        // says so in a message of its own.
        ASSERT_GE(zq::ui::ShownMessageBoxes().size(), 2u);
        // The record is not cleared after the cancelled attempt, so index 0 is still that
        // question, 1 is the second one and 2 the message about the store.
        EXPECT_EQ(zq::ui::ShownMessageBoxes()[1].text, u"Overwrite the preset?")
            << "asked again, though nothing was edited";
        EXPECT_EQ(zq::ui::ShownMessageBoxes()[1].answer, IDOK);
        ASSERT_EQ(zq::ui::ShownMessageBoxes().size(), 3u);
        EXPECT_EQ(zq::ui::ShownMessageBoxes()[2].text,
                  u"The presets were not stored: the driver's user data file cannot be written.");
        // The element in the engine has its new date although the store to the file failed.
        EXPECT_NE(Child(10000, UIProc::PresetAttr::DateChild), u"2024/3/5/15/9/7/1/250");
    });
}

TEST_F(DialogUserPresetTest, TheStoredDateShowsInTheShortFormatsOfTheUiLanguage)
{
    AddUserPreset(10000, u"2024/3/5/15/9/7/1/250");
    // The same moment without the milliseconds. With seven fields instead of eight it does not
    // count as a date.
    AddUserPreset(10001, u"2024/3/5/15/9/7/1");
    struct Case {
        LONG language;
        std::u16string shown;
    };
    // The automatic language (0x7FFF) names no locale: the user's own (here
    // ja-JP) is used.
    zq::test::ScopedEnv userLocale("ZQ_LOCALE", "ja-JP");
    for (const Case& c : {Case{0x0409, u"3/15/2024 9:07:01 AM"}, Case{0x0411, u"2024/03/15 9:07:01"},
                          Case{0x7FFF, u"2024/03/15 9:07:01"}}) {
        // Function 114 holds the UI language. It is set before the dialog is opened, and a new
        // dialog is run for each case.
        ASSERT_EQ(engine->SetIntValue(114, c.language, nullptr, 0), S_OK);
        Run(kDialogUserPresetDialog, [&](HWND dialog) {
            HWND date = GetDlgItem(dialog, kDate);
            // Row 4 has to be clicked before row 5: its date is the text that the unreadable date
            // of 10001 then leaves standing.
            ASSERT_TRUE(zq::ui::ClickListViewItem(GetDlgItem(dialog, kDialogUserPresetList), 4));
            EXPECT_EQ(zq::ui::WindowText(date), c.shown);
            ASSERT_TRUE(zq::ui::ClickListViewItem(GetDlgItem(dialog, kDialogUserPresetList), 5));
            EXPECT_EQ(zq::ui::WindowText(date), c.shown) << "seven fields leave the field as it was";
        });
    }
}

TEST_F(DialogUserPresetTest, TwoUserPresetsMayBeDeletedTogetherButNotWithAModelPreset)
{
    AddUserPreset(10000, u"2024/1/1/1/1/1/1/1");
    AddUserPreset(10001, u"2024/1/1/1/1/1/1/1");
    Run(kDialogUserPresetDialog, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kDialogUserPresetList);
        HWND remove = GetDlgItem(dialog, kDialogUserPresetDelete);
        ASSERT_TRUE(zq::ui::ClickListViewItem(list, 4));
        // With Ctrl held a click adds a row to the selection or takes it out again, so the steps
        // below build up one selection.
        zq::ui::SetKeyDown(VK_CONTROL, true);
        ASSERT_TRUE(zq::ui::ClickListViewItem(list, 5));
        EXPECT_TRUE(IsWindowEnabled(remove));
        ASSERT_TRUE(zq::ui::ClickListViewItem(list, 1));
        EXPECT_FALSE(IsWindowEnabled(remove)) << "a model preset among the selected";
        // The second click on row 1 takes the model preset out, leaving the two user presets
        // selected for Delete.
        ASSERT_TRUE(zq::ui::ClickListViewItem(list, 1));
        zq::ui::SetKeyDown(VK_CONTROL, false);
        // One answer is queued for both presets.
        zq::ui::QueueMessageBoxAnswer(IDOK);
        ASSERT_TRUE(zq::ui::ClickButton(remove));
        EXPECT_FALSE(Has(10000));
        EXPECT_FALSE(Has(10001));
    });
}

// The default settings' entry (element 0) is a preset of its own: its name
// typed is no new name, so Save makes no second preset of that name.
TEST_F(DialogUserPresetTest, TheDefaultSettingsNameMakesNoNewPreset)
{
    Run(kDialogUserPresetDialog, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kDialogUserPresetList);
        ASSERT_EQ(Ids(list).front(), 0u);
        // The name is read from the list itself, so the test does not depend on how the resources
        // word it.
        const std::u16string defaultName = Cell(list, 0, 0);
        ASSERT_FALSE(defaultName.empty());
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kDialogUserPresetName), defaultName));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kDialogUserPresetSave)));
        // Pressed anyway (as a key would reach it), it adds nothing.
        SendMessageW(dialog, WM_COMMAND, MAKELONG(kDialogUserPresetSave, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, kDialogUserPresetSave)));
        // The message went straight to the dialog and so passed by the disabled button. The
        // handler has to refuse the name by itself.
        EXPECT_FALSE(Has(10000));
        EXPECT_EQ(Ids(list), (std::vector<DWORD>{0, 101, 102, 103}));
    });
}

// Model presets are drawn bold and user presets in the list's own font.
TEST_F(DialogUserPresetTest, OnlyModelPresetsAreDrawnBold)
{
    AddUserPreset(10000, u"2024/1/1/1/1/1/1/1");
    Run(kDialogUserPresetDialog, [&](HWND dialog) {
        HWND window = GetDlgItem(dialog, kDialogUserPresetList);
        UIProc::CDialogCommon* object = DialogOf(dialog);
        auto* list = object ? dynamic_cast<UIProc::CIconListViewUserPreset*>(object->FindControl(kDialogUserPresetList))
                            : nullptr;
        ASSERT_NE(list, nullptr);
        const std::vector<DWORD> ids = Ids(window);
        ASSERT_EQ(ids.back(), 10000u);
        HDC dc = GetDC(window);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            SCOPED_TRACE(ids[i]);
            // ItemFont is called directly, without painting, with just the control type, the row
            // and the device context filled in.
            DRAWITEMSTRUCT item{};
            item.CtlType = ODT_LISTVIEW;
            // The item is named by its row and not by its preset id.
            item.itemID = static_cast<UINT>(i);
            item.hDC = dc;
            HFONT font = list->ItemFont(item);
            // Id 0, the default settings, is not a model preset although it lies below 10000, so
            // it too must give no font.
            const bool model = ids[i] > 0 && ids[i] < 10000;
            EXPECT_EQ(font != nullptr, model);
            if (font) {
                LOGFONTW described{};
                ASSERT_NE(GetObjectW(font, sizeof(described), &described), 0);
                EXPECT_EQ(described.lfWeight, 700);
                // A null result means the list's own font. A font that is returned belongs to the
                // caller and is deleted here.
                DeleteObject(font);
            }
        }
        ReleaseDC(window, dc);
    });
}

} // namespace
} // namespace zq::test
