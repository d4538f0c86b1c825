// The whole user interface of the installed sample driver through the window
// layer, for a printer of each line: every page of the document and the
// device sheet is activated and every dialog node of the style template is
// run by its id, taken from the template's own lists so that pages and
// dialogs added later are covered too. Each window must carry its dialog
// object, and every control node of its dialog must have made a control.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/ComPropSheet.h"
#include "platform/ui/UiDriver.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"
#include "tests/ui_productline/InstalledSheetDriver.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/PropertySheetCommon.h"
#include "ui/framework/PropertySheetsManagerUniv.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIDataPackageUniv.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/framework/UIProcManagerComponent.h"
#include "ui/pages/PageFactories.h"
#include "ui/productline/ProductLineFactories.h"
#include "uires/UIStyleTemplateManager.h"
#include "uires/USTControlInfo.h"
#include "uires/USTDialogInfo.h"

using namespace zq::test;
namespace fs = std::filesystem;

namespace {

struct Line {
    int code;
    DriverLine printer;
    const char16_t* name;
};
const Line kLines[] = {{1, DriverLine::Ink, kInkPrinterName}, {2, DriverLine::Page, kPagePrinterName}};

UIProc::CDialogCommon* DialogOf(HWND window)
{
    return window ? static_cast<UIProc::CDialogCommon*>(GetPropW(window, UIProc::kDialogObjectProperty)) : nullptr;
}

// The control nodes of the dialog's node that made no control, as
// "ctrlid:type"; "no dialog object" for a window without one.
std::vector<std::string> Missing(HWND window)
{
    UIProc::CDialogCommon* dialog = DialogOf(window);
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

UIProc::CPropertySheetsManagerCommon* g_sheets = nullptr;
bool g_device = false;

LONG SheetFunction(PPROPSHEETUI_INFO info, LPARAM)
{
    if (info->Reason != PROPSHEETUI_REASON_INIT)
        return 1;
    const int made = g_device ? g_sheets->CreateDevicePages(info->hComPropSheet, info->pfnComPropSheet)
                              : g_sheets->CreatePages(info->hComPropSheet, info->pfnComPropSheet);
    return made ? 1 : -1;
}

class EveryPageAndDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        InstallSheetModules(driver);
        if (HasFatalFailure())
            return;
        UIProc::InstallDriverUIFactories();
    }
    void TearDown() override
    {
        g_sheets = nullptr;
        zq::ui::ClearScripts();
        UIProc::InkLineFactories() = savedInk;
        UIProc::PageLineFactories() = savedPage;
    }
    std::unique_ptr<UIProc::CPropertySheetsManagerUniv> OpenSheets(const Line& line, DWORD callerKind)
    {
        auto sheets = std::make_unique<UIProc::CPropertySheetsManagerUniv>();
        sheets->SetProductLine(line.code);
        EXPECT_EQ(sheets->Initialize(driver.Printer(line.printer), line.name, 1, callerKind), 1);
        return sheets->GetPackage() ? std::move(sheets) : nullptr;
    }

    ScopedSystemRoot root;
    ScopedEnv locale{"ZQ_LOCALE", "en-US"};
    DriverInstallation driver{fs::path(ZQ_SAMPLE_DRIVER_DIR)};
    UIProc::CProductLineFactories savedInk = UIProc::InkLineFactories();
    UIProc::CProductLineFactories savedPage = UIProc::PageLineFactories();
};

} // namespace

TEST_F(EveryPageAndDialogTest, EveryPageOfBothSheetsOpensWithAllItsControls)
{
    for (const Line& line : kLines) {
        for (DWORD kind : {UIProc::CallerKind::DocumentSheets, UIProc::CallerKind::DeviceSheets}) {
            SCOPED_TRACE(std::to_string(line.code) +
                         (kind == UIProc::CallerKind::DocumentSheets ? " document" : " device"));
            auto sheets = OpenSheets(line, kind);
            ASSERT_NE(sheets, nullptr);
            g_sheets = sheets.get();
            g_device = kind == UIProc::CallerKind::DeviceSheets;
            std::vector<WORD> shown;
            int count = 0;
            zq::ui::QueuePropertySheetScript([&](HWND sheet) {
                count = static_cast<int>(sheets->Pages().size());
                for (int i = 0; i < count; ++i) {
                    EXPECT_TRUE(SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(i), 0)) << i;
                    const auto page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
                    UIProc::CDialogCommon* dialog = DialogOf(page);
                    shown.push_back(dialog ? dialog->GetDialogId() : 0);
                    EXPECT_EQ(Missing(page), std::vector<std::string>{}) << "page " << shown.back();
                }
                SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
            });
            DWORD result = 0;
            EXPECT_EQ(CommonPropertySheetUIW(nullptr, SheetFunction, 0, &result), CPSUI_CANCEL);
            g_sheets = nullptr;
            // Every page the sheet made was shown, in its order, and the
            // sheet made every page node of the template that it offers.
            std::vector<WORD> made;
            for (const auto& page : sheets->Pages())
                made.push_back(page->GetDialogId());
            EXPECT_EQ(shown, made);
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
                if (package->GetUIProcManager()->HasAvailableFunction(did))
                    offered.push_back(did);
            }
            for (WORD did : offered)
                EXPECT_NE(std::find(made.begin(), made.end(), did), made.end()) << "page " << did;
        }
    }
}

TEST_F(EveryPageAndDialogTest, EveryDialogOfTheTemplateOpensWithAllItsControls)
{
    for (const Line& line : kLines) {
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
            zq::ui::SetDialogScript(did, [&](HWND window) {
                ran = true;
                EXPECT_EQ(Missing(window), std::vector<std::string>{});
                EndDialog(window, IDCANCEL);
            });
            manager->RunDialog(nullptr, package, did);
            zq::ui::ClearScripts();
            EXPECT_TRUE(ran) << "dialog " << did << " did not open";
        }
    }
}
