// The sub-managers in the packages over the installed sample driver: the
// universal package of every sheet holds the ink sub-manager and then the
// page one, and the ink-only and page-only packages hold their line's.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "datamgr/DataManagerUniv.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"
#include "tests/ui_productline/InstalledSheetDriver.h"
#include "tests/uires/UIResourcesFixture.h"
#include "ui/framework/DataManagerUIView.h"
#include "ui/framework/PropertySheetCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIDataPackageUniv.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/productline/ProductLineFactories.h"
#include "ui/productline/UIDataPackageInk.h"
#include "ui/productline/UIDataPackagePage.h"
#include "ui/productline/UIProcManagerInk.h"
#include "uires/UIResource.h"

using namespace zq::test;
namespace fs = std::filesystem;

namespace {

// These numbers are passed to InitializeForLine, compared with GetProductLine and used as the
// template argument that separates the two LinePage classes.
constexpr int kLinePackagesInkLine = 1;
constexpr int kLinePackagesPageLine = 2;
// The page whose node SetUp rewrites to carry kTestPageType, so creating it leads to the rows the
// test adds.
constexpr WORD kLinePackagesStartPage = 101;
constexpr DWORD kTestPageType = 9301;

// clang-format off
const std::vector<WORD> kLinePackagesQualityIcons = {6956, 6957, 6962, 6958, 6959, 6960, 6963, 6961, 6955};
// clang-format on

// Pages of the test's page rows, told apart by the line that made them.
template <int Line>
class LinePage : public UIProc::CPropertySheetCommon {
public:
    using CPropertySheetCommon::CPropertySheetCommon;
    // Has the signature AddPage takes, so its address can serve as a table row. Each Line value
    // gives a distinct class with the same behaviour, and a dynamic_cast on the finished page then
    // tells which table made it.
    static std::unique_ptr<UIProc::CPropertySheetCommon> Make(PFNCOMPROPSHEET callback, HANDLE sheet, WORD pageId,
                                                              UIProc::CUIDataPackageCommon* package)
    {
        return std::make_unique<LinePage>(callback, sheet, pageId, package);
    }
};

// Each test gets its own driver installation and its own copies of the two factory tables. The
// tables themselves are shared by the whole process, so rows a test adds would reach later tests
// if TearDown did not put the copies back.
class LinePackagesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before the changed template, since it copies the untouched sample over the
        // installed ZQUSTX.XML and would undo the change.
        InstallSheetModules(driver);
        // The start page's node carries a page type the test registers
        // (in place of the ink page type the sample gives it).
        const std::string start = "<PS DI=\"101\" D=\"t\" HS=\"t\" c=\"1101\" T=\"";
        // The start string ends just after the opening quote of the type, so the search text ends
        // in 301 and its closing quote, and only that value becomes 9301. If the sample no longer
        // has this exact text, the helper reports a failure and writes nothing.
        InstallChangedTemplate(start + "301\"", start + std::to_string(kTestPageType) + "\"");
    }
    void TearDown() override
    {
        // Assigning the whole saved table also drops rows that were added, not just ones that were
        // replaced.
        UIProc::InkLineFactories() = savedInk;
        UIProc::PageLineFactories() = savedPage;
    }

    // Opens the universal package for a line on one of the installed printers. The caller passes a
    // line and a printer that belong together, as nothing here derives one from the other.
    std::unique_ptr<UIProc::CUIDataPackageUniv> OpenUniversal(int line, DriverLine printer)
    {
        auto package = std::make_unique<UIProc::CUIDataPackageUniv>();
        // A failed expectation does not leave the function, so the result still depends on the
        // check below.
        EXPECT_EQ(package->InitializeForLine(line, driver.Printer(printer), 1, 0), 1);
        // Gives null when there is no UI manager, which lets callers stop with one ASSERT_NE
        // before they dereference the manager.
        return package->GetUIProcManager() ? std::move(package) : nullptr;
    }
    // Puts one id question to a manager and returns the filled record. The slots start at 0, so a
    // slot the manager leaves alone reads as 0, and the zeros in the expected lists rely on this.
    static std::vector<WORD> Record(std::size_t length, void (UIProc::CUIProcManagerCommon::*ask)(UIProc::IdRecord),
                                    UIProc::CUIProcManagerCommon& manager)
    {
        std::vector<WORD> record(length, 0);
        (manager.*ask)(record);
        return record;
    }

    // Members are built in this order and destroyed in reverse, so the system root and the locale
    // are in place before the driver installation is set up and outlast it.
    ScopedSystemRoot root;
    ScopedEnv locale{"ZQ_LOCALE", "en-US"};
    DriverInstallation driver{fs::path(ZQ_SAMPLE_DRIVER_DIR)};
    // Copied while the fixture is constructed, before a test body can add rows.
    UIProc::CProductLineFactories savedInk = UIProc::InkLineFactories();
    UIProc::CProductLineFactories savedPage = UIProc::PageLineFactories();
};

} // namespace

TEST_F(LinePackagesTest, TheUniversalPackageAsksTheInkSubManagerFirst)
{
    // Both tables get a row for the same page type, so the class of the finished page shows which
    // one was asked first.
    UIProc::InkLineFactories().AddPage(kTestPageType, &LinePage<kLinePackagesInkLine>::Make);
    UIProc::PageLineFactories().AddPage(kTestPageType, &LinePage<kLinePackagesPageLine>::Make);
    for (DriverLine printer : {DriverLine::Page, DriverLine::Ink}) {
        const int line = printer == DriverLine::Ink ? kLinePackagesInkLine : kLinePackagesPageLine;
        auto package = OpenUniversal(line, printer);
        ASSERT_NE(package, nullptr) << line;
        // The page is declared after the package it was given, so it is destroyed first on each
        // pass of the loop.
        auto page = package->GetUIProcManager()->CreatePropertySheetPage(nullptr, nullptr, kLinePackagesStartPage,
                                                                         package.get());
        // Holds for the page printer as well: the ink row wins on both lines.
        EXPECT_NE(dynamic_cast<LinePage<kLinePackagesInkLine>*>(page.get()), nullptr)
            << line << ": the ink table has no line test and is asked first";
    }
    // Putting the saved ink table back removes the ink row while the page row stays, so type 9301
    // is now left to the page table.
    UIProc::InkLineFactories() = savedInk;
    auto package = OpenUniversal(kLinePackagesPageLine, DriverLine::Page);
    ASSERT_NE(package, nullptr);
    auto page = package->GetUIProcManager()->CreatePropertySheetPage(nullptr, nullptr, kLinePackagesStartPage,
                                                                     package.get());
    EXPECT_NE(dynamic_cast<LinePage<kLinePackagesPageLine>*>(page.get()), nullptr) << "then the page table";
    auto plain = package->GetUIProcManager()->CreatePropertySheetPage(nullptr, nullptr, 103, package.get());
    // Needed before the cast below, because a dynamic_cast of a null page also gives null and the
    // expectation would then pass without a page.
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<LinePage<kLinePackagesPageLine>*>(plain.get()), nullptr)
        << "a page without a row is the common one";
}

TEST_F(LinePackagesTest, APagePrinterInTheUniversalPackageMixesBothLines)
{
    auto package = OpenUniversal(kLinePackagesPageLine, DriverLine::Page);
    ASSERT_NE(package, nullptr);
    UIProc::CUIProcManagerCommon& manager = *package->GetUIProcManager();
    // These nine ids come from the ink sub-manager even on a page printer; the page package alone
    // leaves all nine at 0.
    EXPECT_EQ(Record(9, &UIProc::CUIProcManagerCommon::GetQualityIconIds, manager), kLinePackagesQualityIcons);
    const std::vector<WORD> sizes = Record(16, &UIProc::CUIProcManagerCommon::GetPaperSizeIds, manager);
    // Slot 9 and slots 12 to 15, counted from 0, stay 0 on a page printer. An ink printer has 3912
    // in slot 9 and 1030, 1020, 1031 and 1021 in the last four.
    EXPECT_EQ(sizes,
              (std::vector<WORD>{2764, 3255, 3257, 4117, 3860, 4115, 3334, 4638, 3909, 0, 3910, 3911, 0, 0, 0, 0}));
    // Only the first id tells the lines apart: 5402 on a page printer and 3384 on an ink printer.
    EXPECT_EQ(Record(3, &UIProc::CUIProcManagerCommon::GetLineIdsC, manager), (std::vector<WORD>{5402, 3392, 3399}));
    EXPECT_EQ(manager.GetContextHelpTextID(), 4635u);
    // The ids come in pairs: slot 2k holds 7120 + k and slot 2k + 1 holds 7128 + k, so slots 6 and
    // 7 hold 7123 and 7131.
    EXPECT_EQ(Record(16, &UIProc::CUIProcManagerCommon::GetDirectionIconIds, manager),
              (std::vector<WORD>{7120, 7128, 7121, 7129, 7122, 7130, 7123, 7131, 7124, 7132, 7125, 7133, 7126, 7134,
                                 7127, 7135}));
    // Only slots 0, 19 and 27 of the 28 are compared, so a change to another slot goes unnoticed
    // here.
    const std::vector<WORD> preview = Record(28, &UIProc::CUIProcManagerCommon::GetPreviewImageIds, manager);
    EXPECT_EQ(preview.front(), 3770);
    EXPECT_EQ(preview[19], 54427);
    EXPECT_EQ(preview.back(), 20080);
    // The five questions the page line answers with 0 take the ink answers.
    UIProc::CUIProcManagerInk inkAlone;
    // A lone ink manager on the same data manager serves as the reference for the answers below.
    // Its Initialize returns 0 on a page printer, yet it can still be asked these questions.
    EXPECT_EQ(inkAlone.Initialize(package->GetDataManager()), 0) << "a page printer is not bound further";
    EXPECT_EQ(manager.IsFixedQualityIcon(), inkAlone.IsFixedQualityIcon());
    EXPECT_EQ(manager.IsCurrentMediaMarked(), inkAlone.IsCurrentMediaMarked());
    EXPECT_EQ(manager.NeedsPaperSourceCheck(nullptr, 0, 0), inkAlone.NeedsPaperSourceCheck(nullptr, 0, 0));
    EXPECT_EQ(manager.GetPaperSourceInfoDialogID(), inkAlone.GetPaperSourceInfoDialogID());
    // Compared with a fixed id: the page package alone answers 0 to this question, so 7850 has to
    // come from the ink side.
    EXPECT_EQ(manager.GetPaperAlertDialogID(), 7850u);
}

TEST_F(LinePackagesTest, AnInkPrinterInTheUniversalPackageHasTheInkTablesAndQualityText)
{
    auto package = OpenUniversal(kLinePackagesInkLine, DriverLine::Ink);
    ASSERT_NE(package, nullptr);
    UIProc::CUIProcManagerCommon& manager = *package->GetUIProcManager();
    UIProc::IUIDataManager* data = package->GetDataManager();
    std::vector<WORD> expected = {2764, 3255, 3257, 4117, 3860, 4115, 3334, 4638,
                                  3909, 3912, 3910, 3911, 1030, 1020, 1031, 1021};
    // Slot 4 depends on the model: it holds 6300 when item 619 is available and 3860 otherwise, so
    // the expected list is adjusted from the same data manager.
    if (data->IsItemAvailable(619))
        expected[4] = 6300;
    EXPECT_EQ(Record(16, &UIProc::CUIProcManagerCommon::GetPaperSizeIds, manager), expected);
    EXPECT_EQ(Record(3, &UIProc::CUIProcManagerCommon::GetLineIdsC, manager), (std::vector<WORD>{3384, 3392, 3399}));

    const DWORD resolution = data->GetItemValue(3, 0);
    // The name lookup below needs a chosen value, so the test stops here if the item reads 0.
    ASSERT_NE(resolution, 0u) << "the sample ink model chooses a resolution";
    std::u16string name;
    ASSERT_TRUE(data->GetUIResource()->GetElementName(3, resolution, name));
    // Filled beforehand to show that GetQualityText replaces the string and neither appends to it
    // nor leaves it as it was.
    std::u16string text = u"stale";
    manager.GetQualityText(text, 0);
    EXPECT_EQ(text, name);
}

TEST_F(LinePackagesTest, ResetToDefaultsRecordsTheQuietModeChoiceOfAnInkPrinter)
{
    auto package = OpenUniversal(kLinePackagesInkLine, DriverLine::Ink);
    ASSERT_NE(package, nullptr);
    UIProc::IUIDataManager* data = package->GetDataManager();
    DataMgr::CDataManagerUniv* dataManager = package->GetDataManagerUniv();
    ASSERT_NE(dataManager, nullptr);
    // Item 210 is set to 1 and the silent mode to 4, both different from the expected 2. Neither
    // check after the reset can then pass on a value that was simply left alone.
    ASSERT_TRUE(data->SetItemValue(210, 1, 0, nullptr, 0, 0, 0));
    dataManager->SetSilentMode(4);
    package->GetUIProcManager()->OnSettingsReset();
    EXPECT_EQ(data->GetItemValue(210, 0), 2u) << "the model's default quiet mode";
    // The reset has to bring the data manager's silent mode in line with the item, not only
    // restore the item itself.
    EXPECT_EQ(dataManager->GetSilentMode(), 2);
}

TEST_F(LinePackagesTest, TheInkPackageHoldsTheInkSubManagerAlone)
{
    UIProc::CUIDataPackageInk ink;
    ASSERT_EQ(ink.Initialize(driver.Printer(DriverLine::Ink), nullptr, 1, 0), 1);
    ASSERT_NE(ink.GetDataManager(), nullptr);
    ASSERT_NE(ink.GetUIProcManager(), nullptr);
    // The package hands out the general interface, and the cast to the view gives access to the
    // data manager behind it, which knows the product line.
    auto* inkView = dynamic_cast<UIProc::CDataManagerUIView*>(ink.GetDataManager());
    ASSERT_NE(inkView, nullptr);
    EXPECT_EQ(inkView->Get()->GetProductLine(), kLinePackagesInkLine);
    EXPECT_EQ(ink.GetUIProcManager()->GetCustomMessageDialogID(), 4090u);
    // The same ids as for an ink printer in the universal package, so the page sub-manager adds
    // nothing to them there.
    EXPECT_EQ(Record(3, &UIProc::CUIProcManagerCommon::GetLineIdsC, *ink.GetUIProcManager()),
              (std::vector<WORD>{3384, 3392, 3399}));
}

TEST_F(LinePackagesTest, ThePagePackageHoldsThePageSubManagerAlone)
{
    UIProc::CUIDataPackagePage page;
    ASSERT_EQ(page.Initialize(driver.Printer(DriverLine::Page), nullptr, 1, 0), 1);
    auto* pageView = dynamic_cast<UIProc::CDataManagerUIView*>(page.GetDataManager());
    ASSERT_NE(pageView, nullptr);
    EXPECT_EQ(pageView->Get()->GetProductLine(), kLinePackagesPageLine);
    UIProc::CUIProcManagerCommon& pageManager = *page.GetUIProcManager();
    // Record fills the slots with 0 beforehand, so nine zeros mean that no icon id was written.
    EXPECT_EQ(Record(9, &UIProc::CUIProcManagerCommon::GetQualityIconIds, pageManager), std::vector<WORD>(9, 0))
        << "without the ink sub-manager nobody writes the quality icons";
    // The universal package answers 7850 on the same printer, which is the ink sub-manager's part.
    EXPECT_EQ(pageManager.GetPaperAlertDialogID(), 0u);
    EXPECT_EQ(Record(3, &UIProc::CUIProcManagerCommon::GetLineIdsC, pageManager),
              (std::vector<WORD>{5402, 3392, 3399}));
}

TEST_F(LinePackagesTest, APackageThatCannotBeBoundKeepsNothing)
{
    // Without the help module the UI manager cannot be bound.
    fs::remove(DriverInstallation::DriverFolder() / "ZQHELPM.DLL");
    // SetUp has installed a complete driver and the test then takes away one module, so binding
    // fails although the printer itself is a proper one.
    UIProc::CUIDataPackageInk ink;
    EXPECT_EQ(ink.Initialize(driver.Printer(DriverLine::Ink), nullptr, 1, 0), 0);
    // After a failed Initialize both getters give null, so a caller never sees a data manager
    // without its UI manager.
    EXPECT_EQ(ink.GetDataManager(), nullptr);
    EXPECT_EQ(ink.GetUIProcManager(), nullptr);
    UIProc::CUIDataPackagePage page;
    // The page package gets a null printer here, with the help module still gone, and must end up
    // just as empty.
    EXPECT_EQ(page.Initialize(nullptr, nullptr, 1, 0), 0);
    EXPECT_EQ(page.GetDataManager(), nullptr);
}
