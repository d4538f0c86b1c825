// The UI manager: the answers of its product-line sub-managers, its help
// module, messages, usage counters, the web-portal address, the language
// list and the change flags.
#include <algorithm>
#include <functional>

#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "tests/ui_framework/FrameworkFixture.h"
#include "tests/ui_framework/StandinJournal.h"
#include "ui/framework/MessageDlg.h"
#include "ui/framework/PropertySheetCommon.h"

using namespace zq::test;
using UIProc::CUIProcManagerCommon;

namespace {

class UIProcManagerTest : public FrameworkFixture {
protected:
    // Ink printer: the ink sub-manager's line is active, the page one's not.
    void OpenInkAndPage()
    {
        // Sub-managers are added before Open, which binds them, and in this order: the ink one is
        // asked first and the page one after it.
        ink = AddSubManager(1, &inkActive);
        page = AddSubManager(2, &pageActive);
        // A failed ASSERT in a helper leaves only the helper; the calling test goes on.
        ASSERT_TRUE(Open(DialogModelSections()));
    }

    // The sub-managers receive the addresses of these flags, so a test can set them before it
    // opens the managers. An active sub-manager answers with its own number, 1 for ink and 2 for
    // page; an inactive one answers nothing.
    bool inkActive = true;
    bool pageActive = false;
    TestSubManager* ink = nullptr;
    TestSubManager* page = nullptr;
};

// The value questions and how to ask them.
struct ValueQuestion {
    const char* name;
    // Whatever the method returns is converted to a DWORD, so one loop can compare every answer
    // with the sub-manager's number.
    std::function<DWORD(CUIProcManagerCommon&)> ask;
};

// The names double as keys into the call counts of TestSubManager and must match what it records,
// because an unknown key reads as 0 calls. The image list pointer is cut to 32 bits, which is
// enough for the small numbers that the sub-managers answer.
std::vector<ValueQuestion> ValueQuestions()
{
    return {
        {"GetContextHelpTextID", [](CUIProcManagerCommon& m) { return DWORD(m.GetContextHelpTextID()); }},
        {"GetHelpType", [](CUIProcManagerCommon& m) { return m.GetHelpType(); }},
        {"GetCustomMessageDialogID", [](CUIProcManagerCommon& m) { return DWORD(m.GetCustomMessageDialogID()); }},
        {"GetSupportUrl", [](CUIProcManagerCommon& m) { return DWORD(m.GetSupportUrl(0, 0, nullptr, 0)); }},
        {"GetImageList",
         [](CUIProcManagerCommon& m) { return DWORD(reinterpret_cast<std::uintptr_t>(m.GetImageList(1.0))); }},
        {"GetImageListFirstCount", [](CUIProcManagerCommon& m) { return DWORD(m.GetImageListFirstCount()); }},
        {"GetImageListSecondCount", [](CUIProcManagerCommon& m) { return DWORD(m.GetImageListSecondCount()); }},
        {"IsFixedQualityIcon", [](CUIProcManagerCommon& m) { return DWORD(m.IsFixedQualityIcon()); }},
        {"IsCurrentMediaMarked", [](CUIProcManagerCommon& m) { return DWORD(m.IsCurrentMediaMarked()); }},
        {"GetColorPreviewBitmapID", [](CUIProcManagerCommon& m) { return DWORD(m.GetColorPreviewBitmapID(0)); }},
        {"NeedsPaperSourceCheck",
         [](CUIProcManagerCommon& m) { return DWORD(m.NeedsPaperSourceCheck(nullptr, 0, 0)); }},
        {"GetPaperSourceInfoDialogID", [](CUIProcManagerCommon& m) { return DWORD(m.GetPaperSourceInfoDialogID()); }},
        {"GetPaperAlertDialogID", [](CUIProcManagerCommon& m) { return DWORD(m.GetPaperAlertDialogID()); }},
    };
}

using RecordQuestion = void (CUIProcManagerCommon::*)(UIProc::IdRecord);

struct NamedRecord {
    const char* name;
    // One pointer type serves the whole table because each listed method takes an IdRecord and
    // returns nothing. Questions with further arguments or a record of DWORDs do not fit and are
    // asked separately in the first test.
    RecordQuestion ask;
};

// Unlike the value questions, these fill a record supplied by the caller, and the names serve as
// call-count keys in the same way.
std::vector<NamedRecord> RecordQuestions()
{
    using M = CUIProcManagerCommon;
    return {
        {"GetCurrentSettingsImageIds", &M::GetCurrentSettingsImageIds},
        {"GetPreviewImageIds", &M::GetPreviewImageIds},
        {"GetPreviewLayoutTable", &M::GetPreviewLayoutTable},
        {"GetColorAdjustDialogIds", &M::GetColorAdjustDialogIds},
        {"GetQualityIconIds", &M::GetQualityIconIds},
        {"GetDirectionIconIds", &M::GetDirectionIconIds},
        {"GetColorPreviewImageIds", &M::GetColorPreviewImageIds},
        {"GetColorCircleImageIds", &M::GetColorCircleImageIds},
        {"GetLineIdsA", &M::GetLineIdsA},
        {"GetBindingMarginIds", &M::GetBindingMarginIds},
        {"GetNupOrderIds", &M::GetNupOrderIds},
        {"GetPresetIds", &M::GetPresetIds},
        {"GetOutputSettingsIds", &M::GetOutputSettingsIds},
        {"GetPaperSizeIds", &M::GetPaperSizeIds},
        {"GetLineIdsB", &M::GetLineIdsB},
        {"GetLanguageComboIds", &M::GetLanguageComboIds},
        {"GetPageOrderIconIds", &M::GetPageOrderIconIds},
        {"GetSortIconIds", &M::GetSortIconIds},
        {"GetFinishingPreviewIds", &M::GetFinishingPreviewIds},
        {"GetLineIdsC", &M::GetLineIdsC},
        {"GetPaperSourceIds", &M::GetPaperSourceIds},
        {"GetQualityNameTable", &M::GetQualityNameTable},
        {"GetDuplexIds", &M::GetDuplexIds},
        {"GetExtendedSettingsDialogIds", &M::GetExtendedSettingsDialogIds},
        {"GetCurrentSettingsIds", &M::GetCurrentSettingsIds},
        {"GetPrinterInfoListIds", &M::GetPrinterInfoListIds},
        {"GetPrinterInfoIds", &M::GetPrinterInfoIds},
    };
}

} // namespace

TEST_F(UIProcManagerTest, InkPrinterTakesTheInkAnswersAndFillsRecordsOnce)
{
    OpenInkAndPage();
    // Both were bound to the fixture's data manager during Open, whether their line is active or
    // not.
    EXPECT_EQ(ink->boundTo, data);
    EXPECT_EQ(page->boundTo, data) << "every sub-manager is bound, in order";
    // A value question goes down the sub-managers in order and stops at the first nonzero answer.
    // Ink answers 1, so the page sub-manager must not have been asked at all.
    for (const ValueQuestion& q : ValueQuestions()) {
        EXPECT_EQ(q.ask(*manager), 1u) << q.name;
        EXPECT_EQ(page->calls[q.name], 0) << q.name << ": the first answer ends the chain";
    }
    // A record question has no return value that could end the chain, so it reaches both
    // sub-managers. The inactive page one is called once but leaves the record as ink filled it.
    for (const NamedRecord& q : RecordQuestions()) {
        std::array<WORD, 3> record{};
        (manager->*q.ask)(record);
        EXPECT_EQ(record, (std::array<WORD, 3>{1, 1, 1})) << q.name;
        EXPECT_EQ(page->calls[q.name], 1) << q.name << ": every sub-manager hears a record question";
    }
    std::array<WORD, 2> stamp{};
    manager->GetStampDialogIds(stamp, 1);
    EXPECT_EQ(stamp, (std::array<WORD, 2>{1, 1}));
    std::array<DWORD, 13> custom{};
    manager->GetCustomMessageDialogIds(custom);
    EXPECT_EQ(custom[0], 1u);
    std::u16string quality;
    manager->GetQualityText(quality, 0);
    EXPECT_EQ(quality, u"Q1");
    // A notification goes to both sub-managers, active or not, so that each can drop what it
    // remembers about the settings.
    manager->OnSettingsReset();
    EXPECT_EQ(ink->calls["OnSettingsReset"], 1);
    EXPECT_EQ(page->calls["OnSettingsReset"], 1);

    // The page comes from the first sub-manager that makes one; its type and the tag 1 show that
    // ink did, and not the common fallback.
    auto sheet = manager->CreatePropertySheetPage(nullptr, nullptr, 600, package.get());
    auto* tagged = dynamic_cast<TestSubManager::TaggedPage*>(sheet.get());
    ASSERT_NE(tagged, nullptr);
    EXPECT_EQ(tagged->tag, 1);
}

TEST_F(UIProcManagerTest, PagePrinterGetsThePageAnswers)
{
    // Set before OpenInkAndPage so that the managers see the page line as active from the start.
    inkActive = false;
    pageActive = true;
    OpenInkAndPage();
    // Compared as a difference below, so calls made while the managers were opened do not matter.
    const int asked = ink->calls["GetHelpType"];
    // Ink is asked first and answers 0, so the question moves on and the page sub-manager's 2 is
    // taken.
    EXPECT_EQ(manager->GetHelpType(), 2u);
    EXPECT_EQ(ink->calls["GetHelpType"], asked + 1) << "asked first, answered nothing";
    // A record of two elements instead of three: the number filled follows the array that the
    // caller passes.
    std::array<WORD, 2> record{};
    manager->GetDuplexIds(record);
    EXPECT_EQ(record, (std::array<WORD, 2>{2, 2}));
}

TEST_F(UIProcManagerTest, WithoutSubManagersEverythingIsZeroButThePlainPage)
{
    // No sub-manager was added, so the defaults of the common manager itself are what answers.
    ASSERT_TRUE(Open(DialogModelSections()));
    for (const ValueQuestion& q : ValueQuestions())
        EXPECT_EQ(q.ask(*manager), 0u) << q.name;
    for (const NamedRecord& q : RecordQuestions()) {
        std::array<WORD, 3> record{};
        (manager->*q.ask)(record);
        EXPECT_EQ(record, (std::array<WORD, 3>{})) << q.name;
    }
    // The value 7 is no real sheet; it is only passed in and compared, to show that the handle
    // reaches the page unchanged.
    auto sheet = manager->CreatePropertySheetPage(nullptr, reinterpret_cast<HANDLE>(7), 600, package.get());
    ASSERT_NE(sheet, nullptr);
    // The plain page is recognised by not being the sub-managers' type, and it carries the dialog
    // id, sheet and package it was created with.
    EXPECT_EQ(dynamic_cast<TestSubManager::TaggedPage*>(sheet.get()), nullptr);
    EXPECT_EQ(sheet->GetDialogId(), 600);
    EXPECT_EQ(sheet->GetSheet(), reinterpret_cast<HANDLE>(7));
    EXPECT_EQ(sheet->GetPackage(), package.get());

    // The common factories: no control without a row, a plain dialog with the node.
    auto dialog = manager->CreateDialog(600, package.get(), nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    // The dialog refers to the template manager's own node, not to a copy, so the templates must
    // outlive it.
    EXPECT_EQ(dialog->GetNode(), templates.FindDialogInfo(600, 0));
    EXPECT_EQ(manager->CreateDialog(599, package.get(), nullptr, nullptr), nullptr) << "no node, no dialog";
}

TEST_F(UIProcManagerTest, InitializeNeedsTheHelpModuleAndItsAnswer)
{
    ASSERT_TRUE(Open(DialogModelSections()));
    // Each check gets a manager that was never initialised and is destroyed at the end of the
    // expression, so no earlier success or failure carries over.
    const auto fresh = [&] { return std::make_unique<CUIProcManagerCommon>(1); };
    // A null data manager is refused with 0.
    EXPECT_EQ(fresh()->Initialize(nullptr), 0);

    std::filesystem::create_directories(zq::SystemRoot() / "helpmodule");
    std::ofstream(zq::SystemRoot() / "helpmodule" / "refuse") << "";
    EXPECT_EQ(fresh()->Initialize(data), 0) << "InitializeHelp answered 0";
    std::filesystem::remove(zq::SystemRoot() / "helpmodule" / "refuse");
    // The same call succeeds once the marker is gone, which proves that the refusal alone caused
    // the failure above.
    EXPECT_EQ(fresh()->Initialize(data), 1);

    // Entry 45 is the path of the help module. It names a file that does not exist, while
    // everything else stays as in the working setup.
    FolderPaths noModule{dir.path(), [] {
                             auto files = FrameworkFiles();
                             files[45] = "missing/ZQHELPM.so";
                             return files;
                         }()};
    data->paths = &noModule;
    EXPECT_EQ(fresh()->Initialize(data), 0) << "the help module cannot be loaded";
    // Entry 46 is the help resource path. Here it is absent altogether, while the module itself
    // can be loaded.
    FolderPaths noResources{dir.path(), [] {
                                auto files = FrameworkFiles();
                                files.erase(46);
                                return files;
                            }()};
    data->paths = &noResources;
    EXPECT_EQ(fresh()->Initialize(data), 0) << "no help resource path";
    // Besides testing the missing path manager, this removes the pointer to noResources, a local
    // that is destroyed when the test ends.
    data->paths = nullptr;
    EXPECT_EQ(fresh()->Initialize(data), 0) << "no path manager";
}

TEST_F(UIProcManagerTest, MessagesAreFormattedAndCutAt519Characters)
{
    ASSERT_TRUE(Open(DialogModelSections()));
    // Longer than the limit of 519 by itself, so the second message has to be cut wherever its
    // argument stands.
    const std::u16string longName(600, u'x');
    const std::vector<UIRes::SFormatArgument> arguments{longName};
    // Message 701's text holds no conversion: the argument is not used.
    zq::ui::QueueMessageBoxAnswer(IDOK);
    EXPECT_EQ(manager->ShowMessage(701, nullptr, package.get(), arguments, 0, 0, nullptr, nullptr), IDOK);
    ASSERT_EQ(zq::ui::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(zq::ui::ShownMessageBoxes()[0].text, u"The paper was changed.");
    EXPECT_EQ(zq::ui::ShownMessageBoxes()[0].caption, u"Framework");
    EXPECT_EQ(zq::ui::ShownMessageBoxes()[0].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));

    // A text that formats longer than 519 characters is cut there.
    WriteStyle(std::string(DialogStyleTemplate()).replace(DialogStyleTemplate().find("TI=\"5701\""), 9, "TI=\"5702\""));
    // Reads the rewritten style, in which message 701 takes its text from string 5702 instead of
    // 5701. It is a local, so data->templates may point to it only until the end of this test.
    UIRes::CUIStyleTemplateManager other;
    ASSERT_EQ(other.Initialize(printer, &framePaths, engine.get(), 0), 1);
    data->templates = &other;
    // Empties the record of shown boxes, so that the count of 1 and index 0 below refer to the
    // second message.
    zq::ui::ClearMessageBoxes();
    EXPECT_EQ(manager->ShowMessage(701, nullptr, package.get(), arguments, 0, 0, nullptr, nullptr), IDOK);
    ASSERT_EQ(zq::ui::ShownMessageBoxes().size(), 1u);
    const std::u16string& shown = zq::ui::ShownMessageBoxes()[0].text;
    // "Changed to: " takes 12 characters, which leaves room for 507 of the 600 x's: 12 + 507 =
    // 519.
    EXPECT_EQ(shown.size(), 519u);
    EXPECT_EQ(shown.substr(0, 13), u"Changed to: x");
    // Put back before other is destroyed, and so that the checks below use the normal messages
    // again.
    data->templates = &templates;

    // Both failures answer IDCANCEL, so a caller takes a message that cannot be shown for a
    // refusal, not for consent.
    EXPECT_EQ(manager->ShowMessage(799, nullptr, package.get(), {}, 0, 0, nullptr, nullptr), IDCANCEL)
        << "no such message";
    EXPECT_EQ(manager->ShowMessage(701, nullptr, nullptr, {}, 0, 0, nullptr, nullptr), IDCANCEL) << "no package";
}

TEST_F(UIProcManagerTest, RightToLeftTextsMakeRightToLeftBoxes)
{
    ASSERT_TRUE(Open(DialogModelSections()));
    EXPECT_EQ(manager->HasNonAsciiChar(u"plain text", 100), 0);
    EXPECT_EQ(manager->HasNonAsciiChar(u"abc \u05D0", 100), 1) << "Hebrew";
    EXPECT_EQ(manager->HasNonAsciiChar(u"abc \u0627", 100), 1) << "Arabic";
    // The Hebrew letter is the fifth character, at index 4. A maximum of 3 ends the search after
    // "abc".
    EXPECT_EQ(manager->HasNonAsciiChar(u"abc \u05D0", 3), 0) << "beyond the maximum";
    EXPECT_EQ(manager->HasNonAsciiChar(u"", 10), 0);
    EXPECT_EQ(manager->HasNonAsciiChar(nullptr, 10), 0);

    UIProc::CMessageDlg message(package.get());
    DataMgr::MessageDescription info;
    info.title = u"Printer";
    info.text = u"\u05E9\u05DC\u05D5\u05DD";
    info.style = MB_OK;
    // Text and caption are examined separately: first only the text is right-to-left, then only
    // the caption, and in the third box neither.
    message.Show(nullptr, &info);
    info.text = u"Fine";
    info.title = u"\u0645\u0637\u0628\u0639\u0629";
    message.Show(nullptr, &info);
    info.title = u"Printer";
    message.Show(nullptr, &info);
    const auto& boxes = zq::ui::ShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    // Reading order and alignment belong together, so the checks demand both flags when either
    // string is right-to-left, and neither flag otherwise.
    const UINT rtl = MB_RTLREADING | MB_RIGHT;
    EXPECT_EQ(boxes[0].type & rtl, rtl) << "a right-to-left text";
    EXPECT_EQ(boxes[1].type & rtl, rtl) << "a right-to-left caption";
    EXPECT_EQ(boxes[2].type & rtl, 0u);

    // A description that asks for a custom dialog is answered with IDCANCEL, and the count stays
    // at 3 because no standard box takes its place.
    info.custom = 1;
    EXPECT_EQ(message.Show(nullptr, &info), IDCANCEL) << "no custom dialog yet: nothing shown";
    EXPECT_EQ(boxes.size(), 3u);
}

TEST_F(UIProcManagerTest, DialogsAreAvailableByTheirControlsFunctions)
{
    ASSERT_TRUE(Open(DialogModelSections()));
    EXPECT_NE(manager->HasAvailableFunction(600), 0u);
    // A dialog counts as available while at least one function of its controls does. 600 loses its
    // only one here, whereas 630 still has 43.
    data->unavailable = {40, 41};
    EXPECT_EQ(manager->HasAvailableFunction(600), 0u) << "its one function is unavailable";
    EXPECT_NE(manager->HasAvailableFunction(630), 0u) << "43 is";
    // Added to the unavailable set above, which stays in force. Dialog 900 loses one control for
    // being hidden and the other to the INI setting, so nothing is left to offer.
    data->offByIni = {611};
    EXPECT_EQ(manager->HasAvailableFunction(900), 0u) << "612 hidden and 611 off";
    EXPECT_EQ(manager->HasAvailableFunction(599), 0u) << "no node";
    // A dialog whose controls name no function is offered, with or without controls.
    WriteStyle(R"(<s xmlns="http://schemas.orvix.example/vestra/business/v150" z="3">
<DO/><DE/><DI><DG DI="70"/><DG DI="71"><CL CL="5" T="13"/></DG></DI><MI/></s>)");
    // The style written above has dialog 70 without controls and dialog 71 with a control that
    // names no function. Neither has a function that could be unavailable, so both are offered.
    UIRes::CUIStyleTemplateManager other;
    ASSERT_EQ(other.Initialize(printer, &framePaths, engine.get(), 0), 1);
    data->templates = &other;
    EXPECT_EQ(manager->HasAvailableFunction(70), 1u);
    EXPECT_EQ(manager->HasAvailableFunction(71), 1u);
    // Undone before other is destroyed at the end of the test.
    data->templates = &templates;
}

TEST_F(UIProcManagerTest, ChangeFlagsAreSetAndCleared)
{
    ASSERT_TRUE(Open(DialogModelSections()));
    // Item 119 keeps the flags as bits: setting 0x5 stores binary 101, and clearing 0x4 leaves
    // 001. The other bits are not touched.
    EXPECT_NE(manager->SetChangeFlag(0x5, TRUE), 0u);
    EXPECT_EQ(data->GetItemValue(119, 0), 0x5u);
    manager->SetChangeFlag(0x4, FALSE);
    EXPECT_EQ(data->GetItemValue(119, 0), 0x1u);
    // Never initialised, so there is no data manager to store the flags in.
    CUIProcManagerCommon unbound(1);
    EXPECT_EQ(unbound.SetChangeFlag(0x30, TRUE), 0x30u) << "the value itself without a data manager";
}

TEST_F(UIProcManagerTest, RunDialogAnswersTwoWhenNothingCanBeShown)
{
    ASSERT_TRUE(Open(DialogModelSections()));
    // IDCANCEL is the two in the test's name. Dialog 599 has no node, so no window is created and
    // the caller sees the same result as for a cancelled dialog.
    EXPECT_EQ(manager->RunDialog(nullptr, package.get(), 599), IDCANCEL);
    // The script ends the modal dialog from inside; its 5 must come back through RunDialog
    // unchanged.
    zq::ui::SetDialogScript(630, [](HWND dialog) { EndDialog(dialog, 5); });
    EXPECT_EQ(manager->RunDialog(nullptr, package.get(), 630), 5);
}
