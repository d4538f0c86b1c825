// The user paper size dialog driven through its window: the list, the name,
// the width and length, the lock box and the Save, Delete and OK buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "platform/WideString.h"
#include "platform/ui/OwnerDrawList.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/WindowRenderer.h"
#include "services/UCFileManager.h"
#include "settings/UICore.h"
#include "tests/ui_pages/UserPaperFixture.h"
#include "ui/pages/DialogUserPaperSize.h"
#include "ui/pages/PageFactories.h"
#include "ui/pages/UserPaperSizeStore.h"

using namespace UIProc;
using namespace UIProc::UserPaper;
using UICore::CNodeDataAccessor;

namespace {

// Runs the dialog on a small paper model and checks both what its controls show and what it leaves
// in the engine. SetUp writes the dialog template, OpenModel opens the engine on the model, and
// Run gives the UI driver a script that works the controls while the dialog is open. Whatever the
// dialog must find at opening, such as saved sizes, the paper source or the unit, is set between
// OpenModel and Run. Sizes are typed in millimetres or inches but stored in tenths of a
// millimetre, so 182.0 mm reads back as 1820.
constexpr WORD kUserPaperControlsDialog = 292;
// These ids must match the CL attributes in StyleTemplate. A spin button is a control of its own,
// tied to its field by BC in the template: 2924 steps the width in 2923, and 2926 steps the length
// in 2925.
constexpr int kUserPaperControlsList = 2921, kUserPaperControlsName = 2922, kUserPaperControlsWidth = 2923,
              kUserPaperControlsWidthSpin = 2924, kUserPaperControlsLength = 2925, kUserPaperControlsLengthSpin = 2926;
constexpr int kWidthRange = 2927, kLock = 2929, kUserPaperControlsSave = 2930, kUserPaperControlsDelete = 2931,
              kAutoDuplex = 2932;
constexpr int kBorderless = 2933, kBorderlessWidth = 2934, kWithMargins = 2935, kWithoutMargins = 2936;

// A product line whose paper id table names the automatic-duplex suffix.
class PaperIdsSubManager : public zq::test::TestSubManager {
public:
    PaperIdsSubManager() : TestSubManager(0, nullptr) {}
    void GetPaperSizeIds(IdRecord record) override
    {
        // The strict comparison matters: a record whose size equals the index has no such slot,
        // and writing there would run past its end.
        if (record.size() > PaperIdEntry::AutoDuplexSuffix)
            record[PaperIdEntry::AutoDuplexSuffix] = 5966;
    }
};

// The dialog's template; hideWidthList: the Hide condition of the borderless
// width list.
std::string StyleTemplate(const std::string& hideWidthList = {})
{
    // Two raw literals with hideWidthList spliced between them, inside the element of control
    // 2934. Left empty, it gives that control no condition; the test of the hidden list passes an
    // H element instead. The second DG is the one Run opens, so its DI must stay equal to
    // kUserPaperControlsDialog.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<s xmlns="http://schemas.orvix.example/vestra/business/v150" z="3" ctmver="1" pc="1">
  <DO><PS DI="600"/></DO>
  <DE><PS DI="600"/></DE>
  <DI>
    <DG DI="600"/>
    <DG DI="292" T="292">
      <CL f="9" CL="2921" T="241"/>
      <CL CL="2922" T="242"/>
      <CL f="10" CL="2923" T="243" BC="2924"/>
      <CL f="11" CL="2925" T="244" BC="2926"/>
      <CL f="10" CL="2927" T="245"/>
      <CL f="11" CL="2928" T="245"/>
      <CL CL="2929" T="321"/>
      <CL CL="2930" T="246"/>
      <CL CL="2931" T="247"/>
      <CL CL="2932" T="368"/>
      <CL CL="2933" T="462"/>
      <CL CL="2934" T="414">)" +
           hideWidthList + R"(</CL>
      <CL CL="2935" T="412"/>
      <CL CL="2936" T="413"/>
      <CL f="9" CL="1" T="248"/>
      <CL CL="2" T="18"/>
    </DG>
  </DI>
  <MI>
    <MG m="1" CI="5960" TI="5961" BT="1" c="-3"/>
    <MG m="2" CI="5960" TI="5962" BT="0" c="-1"/>
    <MG m="3" CI="5960" TI="5963" BT="1" c="-3"/>
    <MG m="50" CI="5960" TI="5964" BT="0" c="-1"/>
    <MG m="7" CI="5960" TI="5965" BT="0" c="-1"/>
  </MI>
</s>)";
}

std::u16string TextOf(HWND dialog, int id) { return zq::ui::WindowText(GetDlgItem(dialog, id)); }

// Adds to the shared paper fixture what a dialog on screen needs: the template, the driver's page
// factories and a printer line with a duplex suffix. The helpers below type, click and read by
// control id, so a test names controls and not window handles.
class UserPaperControlsTest : public zq::test::UserPaperFixture {
protected:
    // The base fixture is set up first because the lines after it use its members. The template is
    // written here, before a test calls OpenModel; a test that needs another one writes it again,
    // also before OpenModel.
    void SetUp() override
    {
        UserPaperFixture::SetUp();
        UIProc::InstallDriverUIFactories();
        WriteStyle(StyleTemplate());
        engineOptions.printer = printer;
        // Only a pointer to the files member goes into the options, so the member has to live as
        // long as an engine opened with them.
        engineOptions.userFiles = &files;
    }
    // The ASSERT returns from this helper alone. A test goes on after a failed open, with the
    // failure already recorded.
    void OpenModel(const zq::test::PaperModelOptions& options = {})
    {
        // Queued anew at each call, before Open, so that a test which opens the model several
        // times supplies a sub manager for each opening.
        pendingSubManagers.push_back(std::make_unique<PaperIdsSubManager>());
        ASSERT_TRUE(Open(zq::test::UserPaperModel(options)));
    }
    // Runs the dialog with the script, cancelled at its end unless the
    // script ends it; the dialog's result.
    int Run(const std::function<void(HWND)>& script, bool scriptEndsIt = false)
    {
        // Registered before RunDialog, because that call returns only when the dialog has ended.
        // For the same reason the lambda can capture the script and the flag by reference.
        zq::ui::SetDialogScript(kUserPaperControlsDialog, [&](HWND dialog) {
            script(dialog);
            // A script that clicks OK itself passes true, so no Escape follows its click. In the
            // other tests Escape closes the dialog after the last check. A failed ASSERT inside a
            // script leaves only the script, so this line still runs.
            if (!scriptEndsIt)
                zq::ui::PressKey(dialog, VK_ESCAPE);
        });
        return manager->RunDialog(nullptr, package.get(), kUserPaperControlsDialog);
    }
    // The number in the UI's decimal separator.
    std::u16string Number(std::u16string text)
    {
        // Tests write numbers with a point, and each point becomes the first character of the UI's
        // separator. With a comma as separator, 182.0 turns into 182,0. An empty separator keeps
        // the point, which also avoids reading a character from an empty string.
        std::u16string separator = u".";
        resources.GetSeparator(separator);
        std::replace(text.begin(), text.end(), u'.', separator.empty() ? u'.' : separator[0]);
        return text;
    }
    // Each field gets its text and then one step up and one down on its spin button. The two steps
    // cancel out, so 182.0 is still 182.0 afterwards, as the first test checks. The name goes in
    // before the numbers. Width and length pass through Number here, so callers write them with a
    // point.
    void TypeSize(HWND dialog, const std::u16string& name, const std::u16string& textWidth,
                  const std::u16string& textLength)
    {
        const std::u16string width = Number(textWidth);
        const std::u16string length = Number(textLength);
        EXPECT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kUserPaperControlsName), name));
        EXPECT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kUserPaperControlsWidth), width));
        EXPECT_TRUE(zq::ui::ClickUpDown(GetDlgItem(dialog, kUserPaperControlsWidthSpin), true));
        EXPECT_TRUE(zq::ui::ClickUpDown(GetDlgItem(dialog, kUserPaperControlsWidthSpin), false));
        EXPECT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kUserPaperControlsLength), length));
        EXPECT_TRUE(zq::ui::ClickUpDown(GetDlgItem(dialog, kUserPaperControlsLengthSpin), true));
        EXPECT_TRUE(zq::ui::ClickUpDown(GetDlgItem(dialog, kUserPaperControlsLengthSpin), false));
    }
    bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
    FileUtil::CUCFileManager files;
};

// The whole path of a new size: typing makes it unsaved, Save stores it and makes OK available,
// and OK closes the dialog with the size selected. The first saved size gets id 10000, the start
// of the users' range.
TEST_F(UserPaperControlsTest, ANewSizeIsTypedSavedAndChosen)
{
    OpenModel();
    const int result = Run(
        [&](HWND dialog) {
            EXPECT_FALSE(Enabled(dialog, kUserPaperControlsSave)) << "the custom size is not saved";
            TypeSize(dialog, u"Half sheet", u"182.0", u"257.0");
            EXPECT_EQ(TextOf(dialog, kUserPaperControlsWidth), Number(u"182.0"));
            EXPECT_TRUE(Enabled(dialog, kUserPaperControlsSave));
            EXPECT_FALSE(Enabled(dialog, IDOK)) << "a new size must be saved first";
            EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kUserPaperControlsSave)));
            EXPECT_TRUE(Enabled(dialog, IDOK));
            EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, IDOK)));
        },
        true);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(CurrentEid(kPaperFid), 10000u);
    // A saved size exists twice, as an element of the paper function and of the output paper
    // function. Both copies must agree, so each is checked for dimensions and name.
    for (DWORD fid : {kPaperFid, kOutputPaperFid}) {
        EXPECT_EQ(Attribute(fid, 10000, Attr::PaperWidth), 1820) << fid;
        EXPECT_EQ(Attribute(fid, 10000, Attr::PaperLength), 2570) << fid;
        EXPECT_EQ(NameOf(fid, 10000), u"Half sheet") << fid;
    }
    // Opens an engine again from a plain model that knows nothing of the size, but with the same
    // options and so the same user files. The name can only come back from what Save stored.
    ASSERT_EQ(OpenSections(zq::test::UserPaperModel(), engineOptions), S_OK);
    EXPECT_EQ(NameOf(kPaperFid, 10000), u"Half sheet") << "stored for the next engine";
}

// Source 2 starts at 890 tenths of a millimetre, which is 3.5039 inches. The range shows 3.51,
// because 3.50 would be 889 and fall below the limit. In the other direction 8.00 inches become
// 2032 and 11.00 become 2794.
TEST_F(UserPaperControlsTest, InchUnitsShowAndTakeHundredthsOfAnInch)
{
    OpenModel();
    Select(kInchUnitFid, 1);
    Select(kSourceFid, 2); // 890 to 2159 wide
    Run([&](HWND dialog) {
        EXPECT_NE(TextOf(dialog, kWidthRange).find(Number(u"3.51")), std::u16string::npos)
            << zq::WideToUtf8(TextOf(dialog, kWidthRange));
        TypeSize(dialog, u"Eight inch", u"8.00", u"11.00");
        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kUserPaperControlsSave)));
    });
    EXPECT_EQ(Attribute(kPaperFid, 10000, Attr::PaperWidth), 2032);
    EXPECT_EQ(Attribute(kPaperFid, 10000, Attr::PaperLength), 2794);
}

// The source the model opens with takes widths up to 3290, or 12.9528 inches. The upper end is cut
// to 12.95, since 12.96 inches would be 3291.84 and too wide.
TEST_F(UserPaperControlsTest, TheHighestInchWidthIsTruncated)
{
    OpenModel();
    Select(kInchUnitFid, 1);
    Run([&](HWND dialog) {
        const std::u16string range = TextOf(dialog, kWidthRange);
        EXPECT_NE(range.find(Number(u"12.95")), std::u16string::npos) << zq::WideToUtf8(range);
    });
}

// The duplex box alone turns the custom size into an unsaved one: the name gains the suffix, the
// list loses its selection and OK is disabled. Clearing the box must undo all of it, down to row 0
// being selected again.
TEST_F(UserPaperControlsTest, AutomaticDuplexOnTheCustomSizeGivesTheSuffixedNameAndBack)
{
    OpenModel();
    Run([&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kUserPaperControlsList);
        EXPECT_EQ(TextOf(dialog, kUserPaperControlsName), u"Custom size");
        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kAutoDuplex)));
        EXPECT_EQ(TextOf(dialog, kUserPaperControlsName), u"Custom size (Automatic duplex)");
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR) << "an unsaved size";
        EXPECT_FALSE(Enabled(dialog, IDOK));
        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kAutoDuplex)));
        EXPECT_EQ(TextOf(dialog, kUserPaperControlsName), u"Custom size");
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0) << "the custom size again";
    });
}

// Of the widths on offer, 2100 occurs three times and must be listed once, 5000 is beyond the
// source's 3290, and 1000 belongs to a size without the borderless attribute. That leaves 1480,
// 2100 and 2159, in rising order.
TEST_F(UserPaperControlsTest, TheBorderlessWidthListHoldsEachWidthOnce)
{
    zq::test::PaperModelOptions options;
    // Besides the model's 2159 wide size: three borderless sizes 2100 wide,
    // one 1480 wide, one too wide for the current source and one that cannot
    // be borderless.
    options.extraPapers = "<E e=\"20\" w=\"2100\" l=\"2970\" P=\"1\"/>"
                          "<E e=\"21\" w=\"2100\" l=\"2800\" p=\"1\"/>"
                          "<E e=\"22\" w=\"2100\" l=\"2500\" P=\"1\"/>"
                          "<E e=\"23\" w=\"1480\" l=\"2100\" P=\"1\"/>"
                          "<E e=\"24\" w=\"5000\" l=\"2100\" P=\"1\"/>"
                          "<E e=\"25\" w=\"1000\" l=\"2100\"/>";
    OpenModel(options);
    Run([&](HWND dialog) {
        HWND combo = GetDlgItem(dialog, kBorderlessWidth);
        EXPECT_FALSE(Enabled(dialog, kBorderlessWidth)) << "outside borderless mode";
        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kBorderless)));
        EXPECT_TRUE(Enabled(dialog, kBorderlessWidth));
        ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
        // The item data of each row is the width itself in tenths of a millimetre, so the checks
        // do not depend on the unit or the wording of the rows.
        EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 0, 0), 1480);
        EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 1, 0), 2100);
        EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 2, 0), 2159);
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1) << "the custom width 2100 is listed";
    });
}

// A printer whose template hides the width list (a line without borderless
// printing) does not show it, in borderless mode either.
TEST_F(UserPaperControlsTest, TheBorderlessWidthListHiddenByItsTemplateStaysHidden)
{
    // The H element takes the place of the empty condition that SetUp wrote. It has to be in place
    // before OpenModel.
    WriteStyle(StyleTemplate(R"(<H><E f="7" e="1"/></H>)"));
    zq::test::PaperModelOptions options;
    options.extraPapers = "<E e=\"20\" w=\"2100\" l=\"2970\" P=\"1\"/>";
    OpenModel(options);
    Run([&](HWND dialog) {
        // Visibility is tested here and not enabling: entering borderless mode enables the list in
        // the other tests, and that step must not bring a hidden control into view.
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kBorderlessWidth))) << "outside borderless mode";
        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kBorderless)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kBorderlessWidth))) << "in borderless mode";
    });
}

// Three controls show one mode: two radio buttons and a check box. Each click on a radio button
// must move all three, and must swap which width control is enabled, the edit field with margins
// or the list without.
TEST_F(UserPaperControlsTest, TheBorderlessRadiosSwitchTheModeBothWays)
{
    zq::test::PaperModelOptions options;
    options.extraPapers = "<E e=\"20\" w=\"2100\" l=\"2970\" P=\"1\"/>";
    OpenModel(options);
    Run([&](HWND dialog) {
        const auto checked = [&](int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; };
        EXPECT_TRUE(checked(kWithMargins)) << "the custom size opens with margins";
        EXPECT_FALSE(checked(kWithoutMargins));
        EXPECT_FALSE(Enabled(dialog, kBorderlessWidth));

        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kWithoutMargins)));
        EXPECT_TRUE(checked(kWithoutMargins));
        EXPECT_FALSE(checked(kWithMargins));
        EXPECT_TRUE(checked(kBorderless)) << "the check box follows the mode";
        EXPECT_TRUE(Enabled(dialog, kBorderlessWidth)) << "borderless: the width comes from the list";
        EXPECT_FALSE(Enabled(dialog, kUserPaperControlsWidth));

        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kWithMargins)));
        EXPECT_TRUE(checked(kWithMargins));
        EXPECT_FALSE(checked(kWithoutMargins));
        EXPECT_FALSE(checked(kBorderless));
        EXPECT_FALSE(Enabled(dialog, kBorderlessWidth));
        EXPECT_TRUE(Enabled(dialog, kUserPaperControlsWidth));
    });
}

// Administrators' sizes are numbered from 20000, so the one added here is found by that id in the
// item data of the selected row. The lock box shows which kind of size is selected.
TEST_F(UserPaperControlsTest, TypingASavedAdministratorNameSelectsItAndOneMoreCharacterStartsANewSize)
{
    OpenModel();
    // Add takes the kind through a pointer, so it needs a variable to point to.
    DWORD kind = kAdminKind;
    Add(1820, 2570, u"Shared", &kind);
    Run([&](HWND dialog) {
        EXPECT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kUserPaperControlsName), u"Shared"));
        EXPECT_EQ(IsDlgButtonChecked(dialog, kLock), static_cast<UINT>(BST_CHECKED));
        const auto selected = static_cast<int>(
            SendMessageW(GetDlgItem(dialog, kUserPaperControlsList), LB_GETCURSEL, 0, 0));
        EXPECT_EQ(SendMessageW(GetDlgItem(dialog, kUserPaperControlsList), LB_GETITEMDATA, selected, 0), 20000);
        // TypeText adds to what the field holds, where ReplaceText would start over: the name
        // becomes Shared2, which matches no saved size. The selection and the lock must both go,
        // or the new size would pass for the administrator's.
        EXPECT_TRUE(zq::ui::TypeText(GetDlgItem(dialog, kUserPaperControlsName), u"2"));
        EXPECT_EQ(IsDlgButtonChecked(dialog, kLock), static_cast<UINT>(BST_UNCHECKED));
        EXPECT_EQ(SendMessageW(GetDlgItem(dialog, kUserPaperControlsList), LB_GETCURSEL, 0, 0), LB_ERR) << "a new size";
        EXPECT_TRUE(Enabled(dialog, kUserPaperControlsSave));
    });
}

// The attribute y sets the users' limit to 2. The two sizes added take ids 10000 and 10001, so a
// third would have become 10002, and the test looks for that id to prove nothing was added.
TEST_F(UserPaperControlsTest, AtTheUserLimitSaveShowsTheLimitAndAddsNothing)
{
    zq::test::PaperModelOptions options;
    options.paperAttributes = "y=\"2\"";
    OpenModel(options);
    AddUser(1000, 2000, u"One");
    AddUser(1000, 2000, u"Two");
    Run([&](HWND dialog) {
        TypeSize(dialog, u"Three", u"182.0", u"257.0");
        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kUserPaperControlsSave)));
    });
    ASSERT_EQ(zq::ui::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(zq::ui::ShownMessageBoxes()[0].text, u"No more than 2 sizes can be saved.");
    EXPECT_EQ(engine->FindElementNode(kPaperFid, 10002), nullptr);
}

TEST_F(UserPaperControlsTest, DeleteAskedFirstAndConfirmedSelectsTheCustomSize)
{
    OpenModel();
    const DWORD id = AddUser(1820, 2570, u"Half sheet");
    ASSERT_EQ(engine->AddCustomElement(kPresetFid, 10000, nullptr), S_OK);
    Select(kPaperFid, id);
    // Stores the current values of functions 9 to 13 in the preset, so the saved size has to be
    // selected before this call. The preset then names the size that the test deletes.
    ASSERT_EQ(engine->SetRecommendFromCurrent(CNodeDataAccessor::Element(kPresetFid, 10000), {9, 10, 11, 12, 13}, 0),
              S_OK);
    Run([&](HWND dialog) {
        ASSERT_TRUE(zq::ui::SelectListItem(GetDlgItem(dialog, kUserPaperControlsList), 1));
        EXPECT_TRUE(Enabled(dialog, kUserPaperControlsDelete));
        // The answer is queued ahead of the click because the box opens and is answered while the
        // click is still being handled.
        zq::ui::QueueMessageBoxAnswer(IDCANCEL);
        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kUserPaperControlsDelete)));
        EXPECT_NE(engine->FindElementNode(kPaperFid, id), nullptr) << "answered 2: kept";
        zq::ui::QueueMessageBoxAnswer(IDOK);
        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kUserPaperControlsDelete)));
        EXPECT_EQ(engine->FindElementNode(kPaperFid, id), nullptr);
        EXPECT_EQ(SendMessageW(GetDlgItem(dialog, kUserPaperControlsList), LB_GETCURSEL, 0, 0), 0) << "the custom size";
        EXPECT_FALSE(Enabled(dialog, kUserPaperControlsDelete));
    });
    // Deleting a size must not leave the preset pointing at an element that is gone. Its paper
    // entry has to name the custom size instead, and the loop looks for exactly that pair.
    UICore::AccessorList entries;
    engine->GetRecommendEntryList(CNodeDataAccessor::Element(kPresetFid, 10000), &entries);
    bool namesCustom = false;
    for (const CNodeDataAccessor& entry : entries)
        namesCustom = namesCustom || (entry.id1 == kPaperFid && entry.id2 == kCustomSizeEid);
    EXPECT_TRUE(namesCustom);
}

// The custom size may be printed with margins also where the printer offers
// borderless printing (an element 1 of function 213 that can be chosen).
TEST_F(UserPaperControlsTest, TheCustomSizeWithMarginsCanBeTakenWhereBorderlessIsOffered)
{
    zq::test::PaperModelOptions options;
    options.extraFunctions = "<F f=\"213\" t=\"0\"><E e=\"0\" D=\"t\"/><E e=\"1\"/></F>";
    OpenModel(options);
    Run([&](HWND dialog) {
        EXPECT_EQ(IsDlgButtonChecked(dialog, kWithMargins), BST_CHECKED);
        EXPECT_TRUE(Enabled(dialog, IDOK)) << "the custom size opens with margins";
        // Borderless makes a new size, which is saved before OK takes it.
        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kWithoutMargins)));
        EXPECT_FALSE(Enabled(dialog, IDOK));
        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kWithMargins)));
        EXPECT_TRUE(Enabled(dialog, IDOK));
    });
}

// Typing 190.0 over a saved 182.0 makes the size differ from what is stored, so OK waits for Save.
// The change goes into the same element: id 10000 holds 1900 afterwards, and no second size is
// needed.
TEST_F(UserPaperControlsTest, OkIsDisabledWhileASavedSizeIsEdited)
{
    OpenModel();
    AddUser(1820, 2570, u"Half sheet");
    Run([&](HWND dialog) {
        ASSERT_TRUE(zq::ui::SelectListItem(GetDlgItem(dialog, kUserPaperControlsList), 1));
        EXPECT_TRUE(Enabled(dialog, IDOK));
        EXPECT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kUserPaperControlsWidth), Number(u"190.0")));
        EXPECT_TRUE(zq::ui::ClickUpDown(GetDlgItem(dialog, kUserPaperControlsWidthSpin), true));
        EXPECT_TRUE(zq::ui::ClickUpDown(GetDlgItem(dialog, kUserPaperControlsWidthSpin), false));
        EXPECT_FALSE(Enabled(dialog, IDOK)) << "it must be saved first";
        zq::ui::QueueMessageBoxAnswer(IDOK);
        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kUserPaperControlsSave)));
        EXPECT_TRUE(Enabled(dialog, IDOK));
    });
    EXPECT_EQ(Attribute(kPaperFid, 10000, Attr::PaperWidth), 1900);
}

// A width or a length typed outside the range is neither cut to the range nor
// taken: OK, Enter in the field and Save each answer with one box, titled as
// the dialog, that names the size typed and the ranges; the dialog stays open
// with the numbers as typed, and nothing is saved. A size in range typed
// then is taken by OK. The range is the current paper source's: 9.0 to
// 329.0 mm wide, 12.7 to 1180.0 mm long.
TEST_F(UserPaperControlsTest, ASizeTypedOutsideTheRangeIsRefusedInWordsAtOkEnterAndSave)
{
    OpenModel();
    // Both numbers are out of range, the width below 9.0 and the length above 1180.0. The message
    // writes them with one decimal, 5.0 and 1500.0, while the fields must keep the bare 5 and 1500
    // that were typed.
    const std::u16string refusal = u"A custom paper size of " + Number(u"5.0") + u" mm x " + Number(u"1500.0") +
                                   u" mm is outside the sizes the printer takes. Type a width from " + Number(u"9.0") +
                                   u" mm to " + Number(u"329.0") + u" mm and a length from " + Number(u"12.7") +
                                   u" mm to " + Number(u"1180.0") + u" mm.";
    const int result = Run(
        [&](HWND dialog) {
            const std::u16string title = zq::ui::WindowText(dialog);
            HWND width = GetDlgItem(dialog, kUserPaperControlsWidth);
            HWND length = GetDlgItem(dialog, kUserPaperControlsLength);
            // Checks one refusal and then empties the record of boxes, so that the next action is
            // again expected to show exactly one. The ASSERT guards the index 0 used below it and
            // returns from this lambda only.
            auto expectOneRefusal = [&](const char* how) {
                ASSERT_EQ(zq::ui::ShownMessageBoxes().size(), 1u) << how;
                EXPECT_EQ(zq::ui::ShownMessageBoxes()[0].caption, title) << how;
                EXPECT_EQ(zq::ui::ShownMessageBoxes()[0].text, refusal) << how;
                EXPECT_TRUE(IsWindowVisible(dialog)) << how << ": the dialog stays open";
                EXPECT_EQ(TextOf(dialog, kUserPaperControlsWidth), u"5") << how << ": not cut to the range";
                EXPECT_EQ(TextOf(dialog, kUserPaperControlsLength), u"1500") << how;
                zq::ui::ClearMessageBoxes();
            };
            EXPECT_TRUE(zq::ui::ReplaceText(width, u"5"));
            EXPECT_TRUE(zq::ui::ReplaceText(length, u"1500"));
            // Drops whatever boxes the typing may have shown, so that the count covers the click
            // on OK alone.
            zq::ui::ClearMessageBoxes();
            EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, IDOK)));
            expectOneRefusal("OK");
            // The focus is put in the length field so that Enter is pressed while a field is being
            // edited, as a user would do it, and not on a button.
            SetFocus(length);
            EXPECT_TRUE(zq::ui::PressKey(dialog, VK_RETURN));
            expectOneRefusal("Enter");
            // The custom size cannot be saved, so a new name is typed first to make Save
            // available. Width and length are typed again so that Save starts from the same pair
            // of numbers as OK and Enter did.
            EXPECT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kUserPaperControlsName), u"Too long"));
            EXPECT_TRUE(zq::ui::ReplaceText(width, u"5"));
            EXPECT_TRUE(zq::ui::ReplaceText(length, u"1500"));
            zq::ui::ClearMessageBoxes();
            EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kUserPaperControlsSave)));
            expectOneRefusal("Save");
            // The first free id is still the first id of all, so none of the three attempts left
            // an element behind.
            EXPECT_EQ(UIProc::FindFreeUserPaperSizeId(engine.get(), 0), 10000u) << "nothing saved";

            // Row 0 is the custom size, which OK takes without a Save. The selection drops the
            // unsaved name before the sizes in range are typed.
            EXPECT_TRUE(zq::ui::SelectListItem(GetDlgItem(dialog, kUserPaperControlsList), 0));
            EXPECT_TRUE(zq::ui::ReplaceText(width, Number(u"100.0")));
            EXPECT_TRUE(zq::ui::ReplaceText(length, Number(u"200.0")));
            EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, IDOK)));
            // Choosing a size may raise other messages, so only the refusal is ruled out here, not
            // every box.
            for (const auto& shown : zq::ui::ShownMessageBoxes())
                EXPECT_NE(shown.text, refusal);
        },
        true);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(CurrentEid(kPaperFid), kCustomSizeEid);
    LONG value = 0;
    // Functions 10 and 11 hold the width and the length of the custom size: 100.0 mm must arrive
    // as 1000 and 200.0 mm as 2000.
    ASSERT_EQ(engine->GetIntValue(10, &value, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(value, 1000);
    ASSERT_EQ(engine->GetIntValue(11, &value, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(value, 2000);
}

TEST_F(UserPaperControlsTest, OkReportsTheChangeMessagesOnlyWithoutReduceOrEnlarge)
{
    // A saved size carries the custom size's message 7, which choosing it
    // reports; in zoom modes 1 and 2 the dialog keeps it to itself.
    for (DWORD zoom : {0u, 1u, 2u}) {
        // Each zoom mode starts from a freshly opened model, so the size added is 10000 every time
        // and no selection carries over from the round before.
        OpenModel();
        AddUser(1820, 2570, u"Half sheet");
        Select(kZoomModeFid, zoom);
        // Cleared after the setup, so that only boxes shown by the dialog itself are counted.
        zq::ui::ClearMessageBoxes();
        const int result = Run(
            [&](HWND dialog) {
                ASSERT_TRUE(zq::ui::SelectListItem(GetDlgItem(dialog, kUserPaperControlsList), 1));
                EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, IDOK)));
            },
            true);
        EXPECT_EQ(result, IDOK) << zoom;
        EXPECT_EQ(CurrentEid(kPaperFid), 10000u) << zoom;
        EXPECT_EQ(zq::ui::ShownMessageBoxes().size(), zoom == 0 ? 1u : 0u) << "zoom mode " << zoom;
        package.reset();
    }
}

// Source 2 takes widths from 890 to 2159, so 2000 fits and 3000 does not. Row 0 is the custom
// size, which puts the two added sizes in rows 1 and 2.
TEST_F(UserPaperControlsTest, TheOwnerDrawsTheRowsAndASizeOutsideTheSourceIsGrey)
{
    OpenModel();
    AddUser(2000, 2970, u"Fits");
    AddUser(3000, 2970, u"Too wide");
    Select(kSourceFid, 2);
    Run([&](HWND dialog) {
        zq::PixelBuffer image;
        ASSERT_TRUE(zq::ui::RenderWindow(dialog, image));
        HWND list = GetDlgItem(dialog, kUserPaperControlsList);
        RECT r{};
        GetWindowRect(list, &r);
        // The list's rectangle is in screen coordinates. Subtracting the screen position of the
        // dialog's client corner gives its place inside the client area.
        POINT origin{0, 0};
        MapWindowPoints(dialog, nullptr, &origin, 1);
        const int height = zq::ui::detail::OwnerDrawnRowHeight(list);
        // The pixels of one row in the colour.
        auto count = [&](int row, COLORREF colour) {
            // The image begins with the caption bar, so its height is added to the client
            // position. The 2 steps over the list's border, and each further row lies one row
            // height lower.
            const int top = r.top - origin.y + zq::ui::kCaptionBarHeight + 2 + row * height;
            int found = 0;
            for (int y = top; y < top + height; ++y)
                for (int x = r.left - origin.x + 2; x < r.right - origin.x - 2; ++x) {
                    // Four bytes to a pixel, row after row: in an image 400 wide, x 5 and y 10
                    // start at byte (10 * 400 + 5) * 4 = 16020. The cast makes the whole product
                    // std::size_t instead of int.
                    const BYTE* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
                    found += RGB(p[0], p[1], p[2]) == colour;
                }
            return found;
        };
        // How many pixels a text covers depends on the font, so the test asks only for some in the
        // expected colour and for none in the other.
        EXPECT_GT(count(1, GetSysColor(COLOR_WINDOWTEXT)), 0) << "a size that fits is drawn in the text colour";
        EXPECT_EQ(count(1, GetSysColor(COLOR_BTNSHADOW)), 0);
        EXPECT_GT(count(2, GetSysColor(COLOR_BTNSHADOW)), 0) << "one that does not fit is grey";
        EXPECT_EQ(count(2, GetSysColor(COLOR_WINDOWTEXT)), 0);
    });
}

} // namespace
