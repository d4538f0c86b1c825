// The run-time line's UI data package and sheets manager over the installed
// sample driver: the package of the line the printer interface chose, bound
// to the printer with the sheet's caller kind; the line switch; and the
// document property sheet of the ink printer opened as an application opens
// it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "datamgr/DataManagerUniv.h"
#include "platform/ui/ComPropSheet.h"
#include "platform/ui/UiDriver.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"
#include "tests/ui_framework/TestControls.h"
#include "tests/uires/UIResourcesFixture.h"
#include "ui/framework/PropertySheetCommon.h"
#include "ui/framework/PropertySheetsManagerUniv.h"
#include "ui/framework/UIDataPackageUniv.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "uires/UIStyleTemplateManager.h"

using namespace zq::test;

namespace {

// The tests hand these numbers to SetProductLine and expect GetProductLine to give the same number
// back, so they have to be lines that the sample driver installs.
constexpr int kInkLine = 1;
constexpr int kPageLine = 2;

class UIDataPackageUnivTest : public testing::Test {
protected:
    // A failed ASSERT here ends SetUp and GoogleTest then skips the test body, so no test runs
    // against a half-installed driver. TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(driver.Ready()) << driver.Error();
        ASSERT_TRUE(driver.InstallDataManagerModules()) << driver.Error();
        namespace fs = std::filesystem;
        const fs::path folder = DriverInstallation::DriverFolder();
        // Binding the UI manager needs this module; APackageThatCannotBeBoundIsNotKept deletes the
        // installed copy to provoke the failure.
        DriverInstallation::InstallHelpModule();
        // Without overwrite_existing, copy_file would throw when the folder already holds a file
        // of this name.
        fs::copy_file(fs::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQUSTX.XML", folder / "ZQUSTX.XML",
                      fs::copy_options::overwrite_existing);
    }
    // Scripts are queued outside the fixture, so one whose sheet never opened would otherwise run
    // in the sheet of a later test.
    void TearDown() override { zq::ui::ClearScripts(); }

    // A sheets manager of the line, initialised for the ink printer.
    std::unique_ptr<UIProc::CPropertySheetsManagerUniv> OpenSheets(int line, DWORD callerKind)
    {
        // The line is set before Initialize because Initialize opens the package and needs to know
        // which line it is for.
        auto sheets = std::make_unique<UIProc::CPropertySheetsManagerUniv>();
        sheets->SetProductLine(line);
        // ASSERT cannot be used in a function that returns a value. After a failed Initialize the
        // manager is still returned, which is why callers test the package for null before they
        // use it.
        EXPECT_EQ(sheets->Initialize(driver.Printer(DriverLine::Ink), kInkPrinterName, 1, callerKind), 1);
        return sheets;
    }
    static UIProc::CUIDataPackageUniv* PackageOf(const UIProc::CPropertySheetsManagerCommon& sheets)
    {
        // The cast gives null both for a manager without a package and for a package of another
        // class. The pointer stays owned by the sheets manager and must not outlive it.
        return dynamic_cast<UIProc::CUIDataPackageUniv*>(sheets.GetPackage());
    }

    // Members are constructed from top to bottom and destroyed in reverse, so the system root and
    // the locale are in place before the driver is constructed and stay until it is gone. Keep
    // this order.
    ScopedSystemRoot root;
    ScopedEnv locale{"ZQ_LOCALE", "en-US"};
    DriverInstallation driver{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
};

// Carries the sheets manager to DocumentSheetFunction, whose LPARAM goes unused. It is set just
// before the sheet opens and cleared right after, since the manager belongs to the test.
UIProc::CPropertySheetsManagerCommon* g_sheets = nullptr;

// The common property sheet code calls this for several reasons. Pages are added for the INIT
// reason alone; other reasons are answered with 1. When CreatePages fails, -1 tells the caller
// that the sheet could not be set up.
LONG DocumentSheetFunction(PPROPSHEETUI_INFO info, LPARAM)
{
    if (info->Reason != PROPSHEETUI_REASON_INIT)
        return 1;
    return g_sheets->CreatePages(info->hComPropSheet, info->pfnComPropSheet) ? 1 : -1;
}

} // namespace

TEST_F(UIDataPackageUnivTest, TheSheetsManagerOpensThePackageOfItsLine)
{
    struct Case {
        int line;
        DWORD callerKind;
    };
    // Line and caller kind both differ between the two cases, so a package that ignored either
    // argument and used a fixed value would fail one of them.
    for (const Case c :
         {Case{kInkLine, UIProc::CallerKind::DocumentSheets}, Case{kPageLine, UIProc::CallerKind::DeviceSheets}}) {
        SCOPED_TRACE(c.line);
        auto sheets = OpenSheets(c.line, c.callerKind);
        UIProc::CUIDataPackageUniv* package = PackageOf(*sheets);
        ASSERT_NE(package, nullptr);
        ASSERT_NE(package->GetDataManagerUniv(), nullptr);
        EXPECT_EQ(package->GetDataManagerUniv()->GetProductLine(), c.line);
        EXPECT_EQ(package->GetDataManager()->GetCallerKind(), c.callerKind);
        UIProc::CUIProcManagerCommon* manager = package->GetUIProcManager();
        ASSERT_NE(manager, nullptr);
        // The UI manager has to work on the very data manager of its package; with a second one,
        // changes made in the dialogs would not reach the settings that the package holds.
        EXPECT_EQ(manager->GetDataManager(), package->GetDataManager());
        EXPECT_EQ(manager->MayChangeSettings(), 1u);
        EXPECT_NE(package->GetDataManager()->GetStyleTemplateManager(), nullptr);
    }
}

TEST_F(UIDataPackageUnivTest, APackageThatCannotBeBoundIsNotKept)
{
    UIProc::CPropertySheetsManagerUniv sheets;
    sheets.SetProductLine(kInkLine);
    // Without the help module the UI manager cannot be bound.
    std::filesystem::remove(DriverInstallation::DriverFolder() / "ZQHELPM.DLL");
    // After the failure the manager drops the package, so GetPackage answers null and no caller
    // can reach a half-bound one.
    EXPECT_EQ(sheets.Initialize(driver.Printer(DriverLine::Ink), kInkPrinterName, 1, 0), 0);
    EXPECT_EQ(sheets.GetPackage(), nullptr);
    // The same failure one level down: the package itself goes back to having neither manager,
    // although the missing module concerns the UI manager alone.
    UIProc::CUIDataPackageUniv package;
    EXPECT_EQ(package.Initialize(driver.Printer(DriverLine::Ink), kInkPrinterName, 1, 0), 0);
    EXPECT_EQ(package.GetDataManager(), nullptr);
    EXPECT_EQ(package.GetUIProcManager(), nullptr);
}

TEST_F(UIDataPackageUnivTest, TheLineIsSwitchedOnlyToAnotherLine)
{
    auto sheets = OpenSheets(kInkLine, 0);
    UIProc::CUIDataPackageUniv* package = PackageOf(*sheets);
    ASSERT_NE(package, nullptr);
    // Asking for the line already in use answers 0, just as a failure does, so a caller cannot
    // take 0 to mean that the package is unusable.
    EXPECT_EQ(package->SwitchProductLine(kInkLine, 1), 0);
    EXPECT_EQ(package->SwitchProductLine(kPageLine, 1), 1);
    EXPECT_EQ(package->GetDataManagerUniv()->GetProductLine(), kPageLine);
    // A package that was never initialised has no data manager to switch and answers 0.
    UIProc::CUIDataPackageUniv empty;
    EXPECT_EQ(empty.SwitchProductLine(kPageLine, 1), 0);
}

TEST_F(UIDataPackageUnivTest, TheInkPrintersDocumentSheetOpensOnItsStartPage)
{
    auto sheets = OpenSheets(kInkLine, UIProc::CallerKind::DocumentSheets);
    UIProc::CUIDataPackageUniv* package = PackageOf(*sheets);
    ASSERT_NE(package, nullptr);
    // Has to be set before CommonPropertySheetUIW, which calls DocumentSheetFunction while the
    // sheet is being built.
    g_sheets = sheets.get();
    WORD shownFirst = 0;
    // Queued beforehand because the sheet call is modal and returns only when the sheet closes.
    // The script may capture locals by reference since it runs inside that call, while they are
    // still alive.
    zq::ui::QueuePropertySheetScript([&](HWND sheet) {
        UIProc::CDialogCommon* page = DialogOf(
            reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)));
        // Without a dialog the value is 0, which then fails the comparison with 101 below instead
        // of crashing inside the script.
        shownFirst = page ? page->GetDialogId() : 0;
        // Cancel closes the sheet and yields the CPSUI_CANCEL expected below; without it the modal
        // call would not end.
        SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    DWORD result = 0;
    EXPECT_EQ(CommonPropertySheetUIW(nullptr, DocumentSheetFunction, 0, &result), CPSUI_CANCEL);
    g_sheets = nullptr;
    // The pages follow the page nodes whose dialogs offer an available
    // function, in the template's order.
    UIProc::CUIProcManagerCommon* manager = package->GetUIProcManager();
    UIRes::CUIStyleTemplateManager* templates = package->GetDataManager()->GetStyleTemplateManager();
    ASSERT_NE(templates, nullptr);
    std::vector<WORD> offered;
    // Builds the reference list independently of CreatePages, from the template's nodes and the UI
    // manager's answer for each dialog.
    for (const auto& node : templates->DocumentPages()) {
        WORD did = 0;
        node->GetDialogID(&did);
        if (manager->HasAvailableFunction(did))
            offered.push_back(did);
    }
    std::vector<WORD> pages;
    for (const auto& page : sheets->Pages())
        pages.push_back(page->GetDialogId());
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages.front(), 101);
    // Checks that the pages are a subsequence of the offered nodes. With offered 101, 102, 103,
    // the pages 101, 103 pass: after 101 the search resumes at 102 and finds 103. The pages 103,
    // 101 fail, because after 103 nothing is left to search. Offered nodes may be skipped, but not
    // reordered or used twice.
    auto next = offered.begin();
    for (WORD did : pages) {
        next = std::find(next, offered.end(), did);
        ASSERT_NE(next, offered.end()) << "page " << did << " is not an offered node in the template's order";
        ++next;
    }
    EXPECT_EQ(shownFirst, 101) << "the start page is active first";
}

// A control stores its value with the UI's mode 1: the engine is asked to
// follow dependencies and resolve conflicts for the value given, and never to
// restore the function's default, for list and integer functions alike.
TEST_F(UIDataPackageUnivTest, AStoreThroughThePackageSelectsTheValueGiven)
{
    constexpr DWORD kStoreMode = 1;
    constexpr DWORD kResolve = 1;
    struct Case {
        DWORD function;
        DWORD value;
    };
    // Orientation (default element 1) and copies (an integer, default 1).
    for (const Case c : {Case{16, 2}, Case{14, 7}}) {
        SCOPED_TRACE(c.function);
        // Each case opens its own sheets manager, so the first store cannot influence the second.
        auto sheets = OpenSheets(kInkLine, UIProc::CallerKind::DocumentSheets);
        UIProc::CUIDataPackageUniv* package = PackageOf(*sheets);
        ASSERT_NE(package, nullptr);
        UIProc::IUIDataManager* data = package->GetDataManager();
        // If the function already held the target value, the store below would seem to work
        // without doing anything.
        ASSERT_NE(data->GetItemValue(c.function, 0), c.value) << "the fixture starts elsewhere";
        std::vector<DWORD> messages;
        EXPECT_TRUE(data->SetItemValue(c.function, c.value, kStoreMode, &messages, 0, kResolve, 0));
        // Read back through the data manager: a store that restored the default would give 1 here
        // instead of 2 or 7.
        EXPECT_EQ(data->GetItemValue(c.function, 0), c.value);
    }
}
