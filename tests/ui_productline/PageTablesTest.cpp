// The page line's control, dialog and page tables over the installed sample
// driver: the page dialogs the ink table lacks are made in every universal
// package, and the page line's property-sheet page applies without a paper
// check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <typeinfo>

#include "platform/ui/UiDriver.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"
#include "tests/ui_productline/InstalledSheetDriver.h"
#include "tests/uires/UIResourcesFixture.h"
#include "ui/dialogs/PassWordDlg.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIDataPackageUniv.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/CurrentSettingsPicture.h"
#include "ui/pages/PageFactories.h"
#include "ui/pages/PreviewPictures.h"
#include "ui/productline/DialogStatusSheet.h"
#include "ui/productline/PageLineFactories.h"
#include "ui/productline/PageStatusMonitorButton.h"
#include "ui/productline/ProductLineFactories.h"
#include "ui/productline/PropertySheetPage.h"
#include "ui/productline/UserPaperSizePage.h"
#include "uires/UIStyleTemplateManager.h"
#include "uires/USTCondition.h"
#include "uires/USTDialogInfo.h"

using namespace zq::test;
namespace fs = std::filesystem;

namespace {

// Each test edits one node of the sample template, opens a universal package for a chosen line and
// printer, and checks the class of the object that comes back. Objects are requested in two ways,
// through the package's UI manager and straight from the page line's factories, so a missing table
// row can be told from a lookup that never reaches the table. The edit has to come before the
// package is opened. The factory tables are process-wide, so the fixture rebuilds the page table
// before each test and puts both tables back afterwards.
constexpr int kPageTablesInkLine = 1;
constexpr int kPageTablesPageLine = 2;
constexpr WORD kPageTablesUserPaperDialog = 292;
constexpr WORD kPasswordDialog = 5550;
constexpr WORD kPageTablesStartPage = 101;
constexpr WORD kPaperAlertDialog = 7850;

// Members are built in declaration order before SetUp runs, so the system root and locale are in
// place when the driver is installed, and the two saved tables hold the factories as they were
// before SetUp changed them.
class PageTablesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion inside a helper leaves only that helper, so the failure state has to
        // be asked for before going on.
        InstallSheetModules(driver);
        if (HasFatalFailure())
            return;
        // Read from the sample folder rather than the installed one, so this copy stays free of
        // the edits WriteTemplate makes.
        sample = zq::test::ReadFileBytes(fs::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQUSTX.XML");
        // Starting from an empty table means that rows registered by an earlier test cannot
        // satisfy a check here.
        UIProc::PageLineFactories() = UIProc::CProductLineFactories();
        UIProc::RegisterPageLineFactories(UIProc::PageLineFactories());
    }
    void TearDown() override
    {
        // Scripts capture locals of the test body by reference, and those are gone by now, so no
        // script may stay registered.
        zq::ui::ClearScripts();
        UIProc::InkLineFactories() = savedInk;
        UIProc::PageLineFactories() = savedPage;
    }
    // The sample template with one node's attributes changed.
    void WriteTemplate(const std::string& node, const std::string& replacement)
    {
        // Every edit starts from the unedited text, so a second call replaces the first edit
        // instead of adding to it.
        std::string xml = sample;
        const auto at = xml.find(node);
        // The node must match character for character, including the order of its attributes. If
        // it does not, the installed file is left as it was.
        ASSERT_NE(at, std::string::npos) << node;
        xml.replace(at, node.size(), replacement);
        // The temporary stream is closed at the end of this statement, so the whole text is
        // written before a package is opened. Binary mode keeps the line ends as they were read.
        std::ofstream(DriverInstallation::DriverFolder() / "ZQUSTX.XML", std::ios::binary | std::ios::trunc) << xml;
    }
    // Returns null when the package has no UI manager, so callers assert on the result once and
    // may then use the manager freely. The line number and the printer are separate arguments, and
    // it is the line that the package is initialized for.
    std::unique_ptr<UIProc::CUIDataPackageUniv> OpenUniversal(int line, DriverLine printer)
    {
        auto package = std::make_unique<UIProc::CUIDataPackageUniv>();
        EXPECT_EQ(package->InitializeForLine(line, driver.Printer(printer), 1, 0), 1);
        return package->GetUIProcManager() ? std::move(package) : nullptr;
    }

    ScopedSystemRoot root;
    ScopedEnv locale{"ZQ_LOCALE", "en-US"};
    DriverInstallation driver{fs::path(ZQ_SAMPLE_DRIVER_DIR)};
    std::string sample;
    UIProc::CProductLineFactories savedInk = UIProc::InkLineFactories();
    UIProc::CProductLineFactories savedPage = UIProc::PageLineFactories();
};

} // namespace

TEST_F(PageTablesTest, AnInkPrinterInTheUniversalPackageGetsThePageDialogsTheInkTableLacks)
{
    struct Case {
        const char* passwordType;
        int userAndJobCheck;
    };
    for (const Case c : {Case{"352", 0}, Case{"432", 1}}) {
        SCOPED_TRACE(c.passwordType);
        // The first pass writes 352 over 352 and so tests the sample's own type; the second turns
        // it into 432. Both types have to give the same page class.
        WriteTemplate("<DG DI=\"5550\" T=\"352\">", std::string("<DG DI=\"5550\" T=\"") + c.passwordType + "\">");
        // Opened inside the loop so that each pass works on the template just written.
        auto package = OpenUniversal(kPageTablesInkLine, DriverLine::Ink);
        ASSERT_NE(package, nullptr);
        UIProc::CUIProcManagerCommon& manager = *package->GetUIProcManager();
        auto paper = manager.CreateDialog(kPageTablesUserPaperDialog, package.get(), nullptr, nullptr);
        EXPECT_NE(dynamic_cast<UIProc::CDialogUserPaperSizePage*>(paper.get()), nullptr);
        auto password = manager.CreateDialog(kPasswordDialog, package.get(), nullptr, nullptr);
        auto* page = dynamic_cast<UIProc::CPassWordDlgPage*>(password.get());
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->IsOKAllowed());
    }
}

TEST_F(PageTablesTest, TypesOutsideThePageTableMakeNothingThere)
{
    // Only the type changes, while the id stays 292. The node can still be found, so the null
    // result below comes from type 291 having no row.
    WriteTemplate("<DG DI=\"292\" T=\"292\">", "<DG DI=\"292\" T=\"291\">");
    auto package = OpenUniversal(kPageTablesInkLine, DriverLine::Ink);
    ASSERT_NE(package, nullptr);
    auto* data = package->GetDataManager();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(UIProc::PageLineFactories().MakeDialog(data, kPageTablesUserPaperDialog, package.get(), nullptr, nullptr),
              nullptr);
    EXPECT_EQ(UIProc::PageLineFactories().MakeDialog(data, 9999, package.get(), nullptr, nullptr), nullptr)
        << "no dialog node";
    EXPECT_EQ(
        UIProc::PageLineFactories().MakeDialog(nullptr, kPageTablesUserPaperDialog, package.get(), nullptr, nullptr),
        nullptr)
        << "no data manager";
}

TEST_F(PageTablesTest, APageLinePageAppliesWithoutAPaperCheck)
{
    // The type goes from 301 to 303, which selects the page line's sheet page. The closing bracket
    // is left out because the node has more attributes after T.
    WriteTemplate("<PS DI=\"101\" D=\"t\" HS=\"t\" c=\"1101\" T=\"301\"",
                  "<PS DI=\"101\" D=\"t\" HS=\"t\" c=\"1101\" T=\"303\"");
    auto package = OpenUniversal(kPageTablesPageLine, DriverLine::Page);
    ASSERT_NE(package, nullptr);
    int alerts = 0;
    // An alert that did open would be counted and closed at once, so the test would fail on the
    // count instead of waiting for an answer.
    zq::ui::SetDialogScript(kPaperAlertDialog, [&](HWND dialog) {
        ++alerts;
        EndDialog(dialog, IDCANCEL);
    });
    auto page = package->GetUIProcManager()->CreatePropertySheetPage(nullptr, nullptr, kPageTablesStartPage,
                                                                     package.get());
    auto* linePage = dynamic_cast<UIProc::CPropertySheetPage*>(page.get());
    ASSERT_NE(linePage, nullptr);
    NMHDR header{};
    EXPECT_EQ(linePage->OnApply(&header), 1);
    EXPECT_EQ(linePage->IsApplied(), 1u);
    // The return value alone would not show whether the user had been asked, hence the count.
    EXPECT_EQ(alerts, 0);
}

TEST_F(PageTablesTest, ThePageControlRowsMakeTheLineClasses)
{
    // Five controls are put right behind the opening tag. The first four types have a row in the
    // page table; 999 has none and has to give null.
    WriteTemplate("<DG DI=\"292\" T=\"292\">", "<DG DI=\"292\" T=\"292\"><CL CL=\"9001\" T=\"211\"/>"
                                               "<CL CL=\"9002\" T=\"318\"/><CL CL=\"9003\" f=\"10\" T=\"245\"/>"
                                               "<CL CL=\"9004\" T=\"438\"/><CL CL=\"9005\" T=\"999\"/>");
    auto package = OpenUniversal(kPageTablesPageLine, DriverLine::Page);
    ASSERT_NE(package, nullptr);
    auto* templates = package->GetDataManager()->GetStyleTemplateManager();
    ASSERT_NE(templates, nullptr);
    UIRes::CUSTDialogInfo* dialogNode = templates->FindDialogInfo(kPageTablesUserPaperDialog, 0);
    ASSERT_NE(dialogNode, nullptr);
    UIProc::CDialogCommon dialog(kPageTablesUserPaperDialog, package.get());
    using Check = bool (*)(UIProc::CComCtrl*);
    // clang-format off
    const std::pair<DWORD, Check> rows[] = {
        {9001, [](UIProc::CComCtrl* c) { return dynamic_cast<UIProc::CStatusMonitorButtonPage*>(c) != nullptr; }},
        {9002, [](UIProc::CComCtrl* c) { return dynamic_cast<UIProc::CTonerLevelsButton*>(c) != nullptr; }},
        {9003, [](UIProc::CComCtrl* c) { return dynamic_cast<UIProc::CUserPaperSizeRangePage*>(c) != nullptr; }},
        {9004, [](UIProc::CComCtrl* c) { return dynamic_cast<UIProc::COKButtonUserPaperSizePage*>(c) != nullptr; }},
        {9005, [](UIProc::CComCtrl* c) { return c == nullptr; }},
    };
    // clang-format on
    int checked = 0;
    for (auto& node : dialogNode->GetControls()) {
        // Zero matches no row, so a node whose id is not read is passed over.
        DWORD id = 0;
        node->GetAttribute(UIRes::USTAttr::CtrlId, &id);
        for (const auto& [controlId, check] : rows) {
            if (controlId != id)
                continue;
            SCOPED_TRACE(id);
            auto control = UIProc::PageLineFactories().MakeControl(&dialog, package.get(), node.get());
            EXPECT_TRUE(check(control.get()));
            ++checked;
        }
    }
    // Without this count the test would pass even if none of the added controls were found.
    EXPECT_EQ(checked, 5);
}

TEST_F(PageTablesTest, ThePageTableMakesThePageLinesPreviewAndListPictures)
{
    WriteTemplate("<DG DI=\"292\" T=\"292\">",
                  "<DG DI=\"292\" T=\"292\"><CL CL=\"36500\" T=\"331\"/><CL CL=\"36501\" T=\"285\"/>");
    auto package = OpenUniversal(kPageTablesPageLine, DriverLine::Page);
    ASSERT_NE(package, nullptr);
    UIRes::CUSTDialogInfo* dialogNode = package->GetDataManager()->GetStyleTemplateManager()->FindDialogInfo(
        kPageTablesUserPaperDialog, 0);
    ASSERT_NE(dialogNode, nullptr);
    UIProc::CDialogCommon dialog(kPageTablesUserPaperDialog, package.get());
    int made = 0;
    for (auto& node : dialogNode->GetControls()) {
        DWORD id = 0;
        node->GetAttribute(UIRes::USTAttr::CtrlId, &id);
        if (id != 36500 && id != 36501)
            continue;
        auto control = UIProc::PageLineFactories().MakeControl(&dialog, package.get(), node.get());
        ASSERT_NE(control, nullptr) << id;
        // typeid on a reference to a polymorphic object gives its exact class, where dynamic_cast
        // would also accept a class derived from it.
        const UIProc::CComCtrl& fromTable = *control;
        if (id == 36500)
            EXPECT_TRUE(typeid(fromTable) == typeid(UIProc::CCurrentSimplePreviewPicturePage));
        else
            EXPECT_TRUE(typeid(fromTable) == typeid(UIProc::CCurrentSettingsPicturePage));
        // The UI manager of the page printer makes the page line's class too.
        auto viaManager = package->GetUIProcManager()->CreateControl(&dialog, package.get(), node.get());
        ASSERT_NE(viaManager, nullptr) << id;
        const UIProc::CComCtrl& fromManager = *viaManager;
        EXPECT_TRUE(typeid(fromManager) == typeid(fromTable)) << id;
        ++made;
    }
    // Both added controls must have been reached, since the loop skips every other id.
    EXPECT_EQ(made, 2);
}
