// The whole user interface of the installed sample driver through the window
// layer, for a printer of each line: every page of the document and the
// device sheet is activated and every dialog node of the style template is
// run by its id, taken from the template's own lists so that pages and
// dialogs added later are covered too. Each window must carry its dialog
// object, every control node of its dialog must have made a control, and
// the window must show as a user expects it (GalleryChecks.h): controls
// inside it and apart, texts that fit, entries and values with texts and
// pictures with something in them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "datamgr/MessageConditions.h"
#include "platform/ui/ComPropSheet.h"
#include "platform/ui/UiDriver.h"
#include "settings/UICore.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"
#include "tests/ui_productline/GalleryChecks.h"
#include "tests/ui_productline/SampleSheetsTest.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/FactoryRegistry.h"
#include "ui/framework/PropertySheetCommon.h"
#include "ui/framework/PropertySheetsManagerUniv.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIDataPackageUniv.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/framework/UIProcManagerComponent.h"
#include "ui/pages/DialogColorManage.h"
#include "ui/pages/PageFactories.h"
#include "ui/productline/ProductLineFactories.h"
#include "uires/UIStyleTemplateManager.h"
#include "uires/USTControlInfo.h"
#include "uires/USTDialogInfo.h"

using namespace zq::test;
namespace fs = std::filesystem;

namespace {

struct EveryPageAndDialogLine {
    int code;
    DriverLine printer;
    const char16_t* name;
};
const EveryPageAndDialogLine kLines[] = {{1, DriverLine::Ink, kInkPrinterName},
                                         {2, DriverLine::Page, kPagePrinterName}};

// The colour management method, which the colour adjustment dialog shows
// wide or narrow by.
constexpr DWORD kEveryPageAndDialogColorMethod = 82;

// The main page's button that shows the current-settings popup.
constexpr int kCurrentSettingsButton = 1800;

UIProc::CDialogCommon* EveryPageAndDialogDialogOf(HWND window)
{
    return window ? static_cast<UIProc::CDialogCommon*>(GetPropW(window, UIProc::kDialogObjectProperty)) : nullptr;
}

// The control nodes of the dialog's node that made no control, as
// "ctrlid:type"; "no dialog object" for a window without one.
std::vector<std::string> Missing(HWND window)
{
    UIProc::CDialogCommon* dialog = EveryPageAndDialogDialogOf(window);
    if (!dialog || !dialog->GetNode())
        return {"no dialog object"};
    std::set<const UIRes::CUSTControlInfo*> made;
    for (const auto& [type, control] : dialog->Controls())
        made.insert(control->GetNode());
    std::vector<std::string> missing;
    for (const auto& node : dialog->GetNode()->GetControls()) {
        if (made.count(node.get()))
            continue;
        DWORD id = 0;
        DWORD type = 0;
        node->GetAttribute(UIRes::USTAttr::CtrlId, &id);
        node->GetAttribute(UIRes::USTAttr::Type, &type);
        missing.push_back(std::to_string(id) + ":" + std::to_string(type));
    }
    return missing;
}

// The style-template types of the controls the dialog made.
void AddTypes(const UIProc::CDialogCommon& dialog, std::set<DWORD>& made)
{
    for (const auto& entry : dialog.Controls()) {
        DWORD type = 0;
        if (entry.second->GetNode() && entry.second->GetNode()->GetAttribute(UIRes::USTAttr::Type, &type))
            made.insert(type);
    }
}

UIProc::CPropertySheetsManagerCommon* EveryPageAndDialogG_sheets = nullptr;
bool g_device = false;

LONG EveryPageAndDialogSheetFunction(PPROPSHEETUI_INFO info, LPARAM)
{
    if (info->Reason != PROPSHEETUI_REASON_INIT)
        return 1;
    const int made = g_device
                         ? EveryPageAndDialogG_sheets->CreateDevicePages(info->hComPropSheet, info->pfnComPropSheet)
                         : EveryPageAndDialogG_sheets->CreatePages(info->hComPropSheet, info->pfnComPropSheet);
    return made ? 1 : -1;
}

class EveryPageAndDialogTest : public SampleSheetsTest {
protected:
    void TearDown() override
    {
        EveryPageAndDialogG_sheets = nullptr;
        SampleSheetsTest::TearDown();
    }
    std::unique_ptr<UIProc::CPropertySheetsManagerUniv> OpenSheets(const EveryPageAndDialogLine& line, DWORD callerKind)
    {
        auto sheets = std::make_unique<UIProc::CPropertySheetsManagerUniv>();
        sheets->SetProductLine(line.code);
        EXPECT_EQ(sheets->Initialize(driver.Printer(line.printer), line.name, 1, callerKind), 1);
        return sheets->GetPackage() ? std::move(sheets) : nullptr;
    }

    void ShowEveryPage(const EveryPageAndDialogLine& line, std::set<DWORD>& made);
    void ShowEveryDialog(const EveryPageAndDialogLine& line, std::set<DWORD>& made);
};

} // namespace

// Every page of both sheets of the line, checked; the control types that
// made a control are added to `made`.
void EveryPageAndDialogTest::ShowEveryPage(const EveryPageAndDialogLine& line, std::set<DWORD>& made)
{
    {
        for (DWORD kind : {UIProc::CallerKind::DocumentSheets, UIProc::CallerKind::DeviceSheets}) {
            SCOPED_TRACE(std::to_string(line.code) +
                         (kind == UIProc::CallerKind::DocumentSheets ? " document" : " device"));
            auto sheets = OpenSheets(line, kind);
            ASSERT_NE(sheets, nullptr);
            EveryPageAndDialogG_sheets = sheets.get();
            g_device = kind == UIProc::CallerKind::DeviceSheets;
            std::vector<WORD> shown;
            int count = 0;
            zq::ui::QueuePropertySheetScript([&](HWND sheet) {
                count = static_cast<int>(sheets->Pages().size());
                for (int i = 0; i < count; ++i) {
                    EXPECT_TRUE(SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(i), 0)) << i;
                    const auto page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
                    UIProc::CDialogCommon* dialog = EveryPageAndDialogDialogOf(page);
                    shown.push_back(dialog ? dialog->GetDialogId() : 0);
                    EXPECT_EQ(Missing(page), std::vector<std::string>{}) << "page " << shown.back();
                    if (dialog) {
                        EXPECT_EQ(zq::test::gallery::Faults(*dialog), std::vector<std::string>{})
                            << "page " << shown.back();
                        AddTypes(*dialog, made);
                    }
                }
                // The current-settings popup beside the document sheet.
                if (kind == UIProc::CallerKind::DocumentSheets) {
                    UIProc::CUIProcManagerCommon* manager = sheets->GetPackage()->GetUIProcManager();
                    if (!manager->GetCurrentSettingsWindow()) {
                        SendMessageW(sheet, PSM_SETCURSEL, 0, 0);
                        const auto first = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
                        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(first, kCurrentSettingsButton)));
                    }
                    UIProc::CDialogCommon* popup = manager->GetCurrentSettingsWindow();
                    EXPECT_NE(popup, nullptr) << "the current-settings popup does not open";
                    if (popup) {
                        EXPECT_EQ(zq::test::gallery::Faults(*popup), std::vector<std::string>{}) << "the popup";
                        AddTypes(*popup, made);
                    }
                }
                SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
            });
            DWORD result = 0;
            EXPECT_EQ(CommonPropertySheetUIW(nullptr, EveryPageAndDialogSheetFunction, 0, &result), CPSUI_CANCEL);
            EveryPageAndDialogG_sheets = nullptr;
            // Every page the sheet made was shown, in its order, and the
            // sheet made every page node of the template that it offers.
            std::vector<WORD> pages;
            for (const auto& page : sheets->Pages())
                pages.push_back(page->GetDialogId());
            EXPECT_EQ(shown, pages);
            ASSERT_GT(count, 0);
            auto* package = sheets->GetPackage();
            UIRes::CUIStyleTemplateManager* templates = package->GetDataManager()->GetStyleTemplateManager();
            ASSERT_NE(templates, nullptr);
            const auto& nodes = kind == UIProc::CallerKind::DocumentSheets ? templates->DocumentPages()
                                                                           : templates->DevicePages();
            std::vector<WORD> offered;
            for (const auto& node : nodes) {
                WORD did = 0;
                node->GetDialogID(&did);
                // A document page whose hide conditions hold is not offered.
                UIRes::USTConditionList hide;
                node->GetConditionList(UIRes::USTKind::Hide, &hide);
                if (kind == UIProc::CallerKind::DocumentSheets &&
                    DataMgr::EvaluateMessageConditions(package->GetDataManager(), hide) != 0)
                    continue;
                if (package->GetUIProcManager()->HasAvailableFunction(did))
                    offered.push_back(did);
            }
            for (WORD did : offered)
                EXPECT_NE(std::find(pages.begin(), pages.end(), did), pages.end()) << "page " << did;
        }
    }
}

TEST_F(EveryPageAndDialogTest, EveryPageOfBothSheetsOpensWithAllItsControls)
{
    for (const EveryPageAndDialogLine& line : kLines) {
        std::set<DWORD> made;
        ShowEveryPage(line, made);
    }
}

// Every dialog of the style template that opens by its id, checked; the
// control types that made a control are added to `made`.
void EveryPageAndDialogTest::ShowEveryDialog(const EveryPageAndDialogLine& line, std::set<DWORD>& made)
{
    {
        SCOPED_TRACE(line.code);
        auto sheets = OpenSheets(line, UIProc::CallerKind::DocumentSheets);
        ASSERT_NE(sheets, nullptr);
        auto* package = sheets->GetPackage();
        UIProc::CUIProcManagerCommon* manager = package->GetUIProcManager();
        UIRes::CUIStyleTemplateManager* templates = package->GetDataManager()->GetStyleTemplateManager();
        ASSERT_NE(templates, nullptr);
        // The pages' own dialogs show inside their sheets (the test above).
        std::set<DWORD> pages;
        for (const auto* list : {&templates->DocumentPages(), &templates->DevicePages()}) {
            for (const auto& node : *list) {
                WORD did = 0;
                if (node->GetDialogID(&did))
                    pages.insert(did);
            }
        }
        // So does the current-settings window, beside the document sheet.
        std::array<WORD, UIProc::CurrentSettingsField::Count> current{};
        manager->GetCurrentSettingsIds(current);
        pages.insert(current[UIProc::CurrentSettingsField::DialogId]);
        std::set<DWORD> dialogs;
        for (const auto& node : templates->Dialogs()) {
            DWORD did = 0;
            if (node->GetAttribute(UIRes::USTAttr::Did, &did) && did != 0 && !pages.count(did))
                dialogs.insert(did);
        }
        ASSERT_GT(dialogs.size(), 20u);
        for (DWORD did : dialogs) {
            SCOPED_TRACE(did);
            bool ran = false;
            bool colour = false;
            auto run = [&] {
                zq::ui::SetDialogScript(did, [&](HWND window) {
                    ran = true;
                    EXPECT_EQ(Missing(window), std::vector<std::string>{});
                    if (UIProc::CDialogCommon* dialog = EveryPageAndDialogDialogOf(window)) {
                        EXPECT_EQ(zq::test::gallery::Faults(*dialog), std::vector<std::string>{});
                        AddTypes(*dialog, made);
                        colour = dynamic_cast<UIProc::CDialogColorManage*>(dialog) != nullptr;
                    }
                    EndDialog(window, IDCANCEL);
                });
                manager->RunDialog(nullptr, package, did);
                zq::ui::ClearScripts();
            };
            run();
            EXPECT_TRUE(ran) << "dialog " << did << " did not open";
            // The colour adjustment shows wide or narrow by the colour
            // management method: it opens once on each of them.
            UICore::CUICore* engine = package->GetDataManager()->GetUICore();
            UICore::AccessorList methods;
            if (!colour || engine->GetElementList(kEveryPageAndDialogColorMethod, &methods, 0) != S_OK)
                continue;
            DWORD before = 0;
            engine->GetCurrentElementId(kEveryPageAndDialogColorMethod, &before, 0);
            for (const UICore::CNodeDataAccessor& method : methods) {
                SCOPED_TRACE("colour management method " + std::to_string(method.id2));
                ASSERT_TRUE(package->GetDataManager()->SetItemValue(kEveryPageAndDialogColorMethod, method.id2, 0,
                                                                    nullptr, 0, 0, 0));
                run();
            }
            package->GetDataManager()->SetItemValue(kEveryPageAndDialogColorMethod, before, 0, nullptr, 0, 0, 0);
        }
    }
}

TEST_F(EveryPageAndDialogTest, EveryDialogOfTheTemplateOpensWithAllItsControls)
{
    for (const EveryPageAndDialogLine& line : kLines) {
        std::set<DWORD> made;
        ShowEveryDialog(line, made);
    }
}

namespace {

// The control types of a registry that make a control.
std::set<DWORD> ControlTypes(const UIProc::CFactoryRegistry& registry)
{
    std::set<DWORD> types;
    for (DWORD type = 0; type <= 0xFFFF; ++type) {
        const UIProc::SControlRow* row = registry.FindControl(type);
        if (row && (row->make || row->makeExtended))
            types.insert(type);
    }
    return types;
}

// Control types that no sample page or dialog places, each with the reason:
// they belong to a product line or a model the sample printers do not have.
const std::map<DWORD, const char*>& Unplaced()
{
    // The power timers of the printer generations with a sleep timer and
    // separate timer groups, which the sample ink model does not have.
    static constexpr const char* kOtherTimers = "a power timer of another printer generation";
    // clang-format off
    static const std::map<DWORD, const char*> unplaced = {
        {206, "the quiet mode check box shows only on and off: the sample ink model's quiet mode has five "
              "elements, which its list on the ink options shows"},
        {207, "the collate icon pictures the same collation and page order as the page-order icon (496) the "
              "sample ink options show"},
        {228, "the binding-method radio shows its choice only under the binding switch (function 31), which no "
              "sample model has"},
        {450, "the collate icon of the page-order record, which pictures what the page-order icon (496) does"},
        {472, "the maker's colour mark keeps its picture on a model with an automatic colour mode, as the sample "
              "ink model has: the ink options show the chosen colour mode's own icon (14) instead"},
        {330, "the quality name of a quality mode names the first quality that prints at it: two qualities of the "
              "sample ink model (Standard and Fine) share one, so the name would contradict the quality chosen"},
        {343, kOtherTimers},
        {344, kOtherTimers},
        {345, kOtherTimers},
        {346, kOtherTimers},
        {357, "the ink line's form of the generic preset settings list: the sample ink line's preset dialog shows "
              "the ink list (474) in its place"},
        {490, "the ink line's form of the quality name (330), left off for the same reason"},
        {502, kOtherTimers},
        {503, kOtherTimers},
        {504, kOtherTimers},
        {505, kOtherTimers},
        {507, kOtherTimers},
        {508, kOtherTimers},
        {509, kOtherTimers},
    };
    // clang-format on
    return unplaced;
}

} // namespace

// Every control type of the factories has a place on a page or dialog of the
// sample printers, where it makes its control (the sheets ask the lines'
// tables before the common one). The types listed in Unplaced() are the
// exceptions, each with its reason.
TEST_F(EveryPageAndDialogTest, EveryControlTypeOfTheFactoriesIsPlacedOnASamplePage)
{
    std::map<int, std::set<DWORD>> made;
    for (const EveryPageAndDialogLine& line : kLines) {
        ShowEveryPage(line, made[line.code]);
        ShowEveryDialog(line, made[line.code]);
    }
    UIProc::CFactoryRegistry common;
    UIProc::RegisterFrameworkFactories(common);
    const std::pair<const char*, std::set<DWORD>> tables[] = {
        {"common", ControlTypes(common)},
        {"ink line", ControlTypes(UIProc::InkLineFactories().Registry())},
        {"page line", ControlTypes(UIProc::PageLineFactories().Registry())},
    };
    std::vector<std::string> nowhere;
    for (const auto& [table, types] : tables) {
        for (DWORD type : types) {
            const bool placed = made[1].count(type) != 0 || made[2].count(type) != 0;
            const bool listed = Unplaced().count(type) != 0;
            if (!placed && !listed)
                nowhere.push_back(std::string(table) + " " + std::to_string(type));
            if (placed && listed)
                nowhere.push_back(std::to_string(type) + " is placed but listed as unplaced");
        }
    }
    std::string named;
    for (const std::string& entry : nowhere)
        named += "\n  " + entry;
    EXPECT_TRUE(nowhere.empty()) << "control types placed on no sample page or dialog:" << named;
}

// The checks see what a user would: a control of a sample page moved out of
// its page, laid over another control, given a text too long for it or a
// blank entry is named.
TEST_F(EveryPageAndDialogTest, TheChecksNameAControlMovedOutOfItsPage)
{
    auto sheets = OpenSheets(kLines[0], UIProc::CallerKind::DocumentSheets);
    ASSERT_NE(sheets, nullptr);
    EveryPageAndDialogG_sheets = sheets.get();
    g_device = false;
    std::vector<std::string> moved, laidOver, tooLong, blank;
    zq::ui::QueuePropertySheetScript([&](HWND sheet) {
        SendMessageW(sheet, PSM_SETCURSEL, 0, 0);
        const auto page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        UIProc::CDialogCommon* dialog = EveryPageAndDialogDialogOf(page);
        ASSERT_NE(dialog, nullptr);
        // Only what the changes below bring counts.
        const auto added = [](std::vector<std::string> before, std::vector<std::string> after) {
            std::erase_if(after, [&](const std::string& f) { return std::ranges::count(before, f) > 0; });
            return after;
        };
        const std::vector<std::string> placed = zq::test::gallery::PlacementFaults(page);
        const std::vector<std::string> texts = zq::test::gallery::TextFaults(page);
        const std::vector<std::string> entries = zq::test::gallery::EntryFaults(page);
        HWND collate = GetDlgItem(page, 1009);
        ASSERT_NE(collate, nullptr);
        RECT client{};
        GetClientRect(page, &client);
        RECT r{};
        GetWindowRect(collate, &r);
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
        SetWindowPos(collate, nullptr, client.right - 10, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        moved = added(placed, zq::test::gallery::PlacementFaults(page));
        RECT copies{};
        GetWindowRect(GetDlgItem(page, 1007), &copies);
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&copies), 2);
        SetWindowPos(collate, nullptr, copies.left, copies.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        laidOver = added(placed, zq::test::gallery::PlacementFaults(page));
        SetWindowPos(collate, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        SetWindowTextW(collate, u"Collate every copy of the document before the next one");
        tooLong = added(texts, zq::test::gallery::TextFaults(page));
        HWND media = GetDlgItem(page, 1001);
        SendMessageW(media, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
        blank = added(entries, zq::test::gallery::EntryFaults(page));
        SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    DWORD result = 0;
    EXPECT_EQ(CommonPropertySheetUIW(nullptr, EveryPageAndDialogSheetFunction, 0, &result), CPSUI_CANCEL);
    EveryPageAndDialogG_sheets = nullptr;
    EXPECT_NE(std::ranges::find(moved, "control 1009 (Button \"Collate\") lies outside its window"), moved.end())
        << testing::PrintToString(moved);
    ASSERT_FALSE(laidOver.empty());
    EXPECT_NE(laidOver[0].find("control 1009"), std::string::npos) << laidOver[0];
    EXPECT_NE(laidOver[0].find("lie on each other"), std::string::npos) << laidOver[0];
    ASSERT_EQ(tooLong.size(), 1u);
    EXPECT_NE(tooLong[0].find("control 1009"), std::string::npos) << tooLong[0];
    ASSERT_EQ(blank.size(), 1u);
    EXPECT_NE(blank[0].find("control 1001"), std::string::npos) << blank[0];
}

namespace {

// The pixels of a control as its page draws it.
std::vector<BYTE> PictureOf(HWND page, int id)
{
    zq::PixelBuffer image;
    if (!zq::ui::RenderWindow(page, image))
        return {};
    const RECT r = zq::test::gallery::ShownRect(page, GetDlgItem(page, id));
    std::vector<BYTE> pixels;
    for (LONG y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, image.height); ++y)
        for (LONG x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, image.width); ++x)
            for (int c = 0; c < 3; ++c)
                pixels.push_back(image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4 + c]);
    return pixels;
}

int ComboIndexOf(HWND combo, const std::u16string& text)
{
    return static_cast<int>(
        SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())));
}

} // namespace

// Both preview pictures of the main page show what the sheet will look like:
// each pages-per-sheet and poster choice, and two-sided printing, gives a
// picture of its own, on both lines.
TEST_F(EveryPageAndDialogTest, ThePreviewPicturesFollowPagesPerSheetPosterAndTwoSided)
{
    constexpr int kLayoutCombo = 1040;
    constexpr int kTwoSided = 1402;
    for (const EveryPageAndDialogLine& line : kLines) {
        SCOPED_TRACE(line.code);
        auto sheets = OpenSheets(line, UIProc::CallerKind::DocumentSheets);
        ASSERT_NE(sheets, nullptr);
        EveryPageAndDialogG_sheets = sheets.get();
        g_device = false;
        std::map<std::string, std::array<std::vector<BYTE>, 2>> pictures;
        zq::ui::QueuePropertySheetScript([&](HWND sheet) {
            SendMessageW(sheet, PSM_SETCURSEL, 0, 0);
            const auto page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            auto take = [&](const std::string& name) {
                pictures[name] = {PictureOf(page, 1700), PictureOf(page, 1701)};
            };
            take("one page");
            HWND layout = GetDlgItem(page, kLayoutCombo);
            for (const char16_t* choice : {u"4 pages per sheet", u"16 pages per sheet", u"Poster 2 x 2"}) {
                const int index = ComboIndexOf(layout, choice);
                EXPECT_GE(index, 0) << zq::WideToUtf8(choice);
                // From one page per sheet each time.
                zq::ui::SelectComboItem(layout, 0);
                if (index >= 0 && zq::ui::SelectComboItem(layout, index))
                    take(zq::WideToUtf8(choice));
            }
            zq::ui::SelectComboItem(layout, 0);
            if (IsWindowEnabled(GetDlgItem(page, kTwoSided)) && zq::ui::ClickButton(GetDlgItem(page, kTwoSided)))
                take("two-sided");
            SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        });
        DWORD result = 0;
        EXPECT_EQ(CommonPropertySheetUIW(nullptr, EveryPageAndDialogSheetFunction, 0, &result), CPSUI_CANCEL);
        EveryPageAndDialogG_sheets = nullptr;
        ASSERT_EQ(pictures.size(), 5u) << "every choice was made";
        for (auto a = pictures.begin(); a != pictures.end(); ++a)
            for (auto b = std::next(a); b != pictures.end(); ++b)
                for (int k : {0, 1})
                    EXPECT_NE(a->second[k], b->second[k])
                        << "picture " << 1700 + k << ": " << a->first << " and " << b->first << " look the same";
    }
}

// The ink line's borderless user paper size: its box puts the list of the
// borderless papers' widths in place of the width spin and hides the width's
// range; the list offers every width the model prints borderless.
TEST_F(EveryPageAndDialogTest, TheBorderlessBoxPutsTheWidthListInPlaceOfTheWidthSpin)
{
    auto sheets = OpenSheets(kLines[0], UIProc::CallerKind::DocumentSheets);
    ASSERT_NE(sheets, nullptr);
    auto* package = sheets->GetPackage();
    bool ran = false;
    bool spinBefore = false, listBefore = true, spinAfter = true, rangeAfter = true, listAfter = false;
    std::vector<std::string> entries;
    zq::ui::SetDialogScript(8460, [&](HWND window) {
        ran = true;
        spinBefore = IsWindowVisible(GetDlgItem(window, 8461));
        listBefore = IsWindowVisible(GetDlgItem(window, 8463));
        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(window, 8465)));
        spinAfter = IsWindowVisible(GetDlgItem(window, 8461));
        rangeAfter = IsWindowVisible(GetDlgItem(window, 8464));
        HWND list = GetDlgItem(window, 8463);
        listAfter = IsWindowVisible(list);
        const auto count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            WCHAR text[64] = {};
            SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            entries.emplace_back(text, text + std::char_traits<char16_t>::length(text));
        }
        EndDialog(window, IDCANCEL);
    });
    package->GetUIProcManager()->RunDialog(nullptr, package, 8460);
    ASSERT_TRUE(ran) << "the borderless user paper size dialog did not open";
    EXPECT_TRUE(spinBefore);
    EXPECT_FALSE(listBefore);
    EXPECT_FALSE(spinAfter);
    EXPECT_FALSE(rangeAfter);
    EXPECT_TRUE(listAfter);
    // Letter and A5, in millimetres and in order.
    EXPECT_EQ(entries, (std::vector<std::string>{"148.0", "215.9"}));
}
