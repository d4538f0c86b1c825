// The page printer's status-sheet dialog over the installed sample driver,
// driven through its window: it opens on the configuration sheet, and each
// press of its print button spools a one-page document of the chosen sheet
// whose DEVMODE carries the sheet's kind, while the dialog stays open. A
// sheet the printer does not take shows why and counts as not printed.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/DevMode.h"
#include "platform/LastError.h"
#include "platform/spooler/Printers.h"
#include "platform/ui/UiDriver.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"
#include "tests/ui_productline/InstalledSheetDriver.h"
#include "tests/uires/UIResourcesFixture.h"
#include "ui/framework/UIDataPackageUniv.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/productline/DialogStatusSheet.h"
#include "ui/productline/PageLineFactories.h"
#include "ui/productline/ProductLineFactories.h"

using namespace zq::test;
namespace fs = std::filesystem;

namespace {

// Prints status sheets from the dialog and reads the result back from the print queue. SetUp
// installs the driver, fills the page line's factory table and opens a data package on the page
// printer; the tests then either drive the dialog window through Run or call PrintSheet on a
// dialog object that is not shown. Jobs lists what was spooled, with the kind taken from the
// DEVMODE of each job. The factory tables and the recorded message boxes are shared by the
// process, so they are put back or cleared around each test.
constexpr int kStatusSheetDialogPageLine = 2;
constexpr WORD kStatusSheetDialog = 2310;
constexpr int kConfiguration = 5131, kSupplies = 5132, kUsage = 5133, kPrint = 2311;
// Counted in bytes from the start of the DEVMODE, so the kind can be read only when public and
// private parts together hold at least 3834 bytes.
constexpr std::size_t kKindOffset = 3832;

// A kind of 0 means that none could be read from the job; the sheets themselves give 1, 2 and 3.
struct JobSeen {
    std::u16string document;
    DWORD pages = 0;
    WORD kind = 0;
};

class StatusSheetDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        InstallSheetModules(driver);
        // An ASSERT that fails inside InstallSheetModules leaves that function only, so SetUp has
        // to stop by itself.
        if (HasFatalFailure())
            return;
        std::string error;
        ASSERT_TRUE(DriverInstallation::InstallRenderingModules(error)) << error;
        // Starts from an empty table, so that the dialog comes from the page line's own rows and
        // not from rows registered earlier in the process.
        UIProc::PageLineFactories() = UIProc::CProductLineFactories();
        UIProc::RegisterPageLineFactories(UIProc::PageLineFactories());
        zq::ui::ClearMessageBoxes();
        package = std::make_unique<UIProc::CUIDataPackageUniv>();
        ASSERT_EQ(package->InitializeForLine(kStatusSheetDialogPageLine, driver.Printer(DriverLine::Page), 1, 0), 1);
        ASSERT_NE(package->GetUIProcManager(), nullptr);
    }
    // The scripts go first, as they refer to locals of the finished test. The package is released
    // while the driver and the system root still exist, since members are destroyed only after
    // TearDown.
    void TearDown() override
    {
        zq::ui::ClearScripts();
        zq::ui::ClearMessageBoxes();
        package.reset();
        UIProc::InkLineFactories() = savedInk;
        UIProc::PageLineFactories() = savedPage;
    }
    // Escape is pressed after the script, also when a failed ASSERT made the script return early;
    // without it the modal dialog would have nothing to end it.
    int Run(const std::function<void(HWND)>& script)
    {
        zq::ui::SetDialogScript(kStatusSheetDialog, [&](HWND dialog) {
            script(dialog);
            zq::ui::PressKey(dialog, VK_ESCAPE);
        });
        return package->GetUIProcManager()->RunDialog(nullptr, package.get(), kStatusSheetDialog);
    }
    static std::vector<JobSeen> Jobs()
    {
        std::vector<JobSeen> seen;
        HANDLE printer = nullptr;
        if (!OpenPrinterW(const_cast<LPWSTR>(kPagePrinterName), &printer, nullptr))
            return seen;
        std::vector<zq::SpoolJob> jobs;
        zq::ListSpoolJobs(kPagePrinterName, jobs);
        for (const auto& job : jobs) {
            JobSeen entry{job.document, job.pages, 0};
            DWORD needed = 0;
            // The first call passes no buffer and only asks for the size. If needed stays 0 the
            // second call is skipped and the kind remains 0.
            GetJobW(printer, job.id, 2, nullptr, 0, &needed);
            std::vector<BYTE> buffer(needed);
            if (needed && GetJobW(printer, job.id, 2, buffer.data(), needed, &needed)) {
                const auto* info = reinterpret_cast<const JOB_INFO_2W*>(buffer.data());
                // Points into buffer, so the kind is copied out before the buffer goes.
                const DEVMODEW* dm = info->pDevMode;
                if (dm && dm->dmSize + dm->dmDriverExtra >= kKindOffset + sizeof(WORD))
                    std::memcpy(&entry.kind, reinterpret_cast<const BYTE*>(dm) + kKindOffset, sizeof(WORD));
            }
            // Added even when its details could not be read, so that the number of entries still
            // equals the number of jobs.
            seen.push_back(entry);
        }
        ClosePrinter(printer);
        return seen;
    }

    // Members are built in this order and destroyed in reverse: the root outlives the driver, and
    // the two tables are saved before SetUp changes them.
    ScopedSystemRoot root;
    ScopedEnv locale{"ZQ_LOCALE", "en-US"};
    DriverInstallation driver{fs::path(ZQ_SAMPLE_DRIVER_DIR)};
    std::unique_ptr<UIProc::CUIDataPackageUniv> package;
    UIProc::CProductLineFactories savedInk = UIProc::InkLineFactories();
    UIProc::CProductLineFactories savedPage = UIProc::PageLineFactories();
};

} // namespace

TEST_F(StatusSheetDialogTest, OpensOnTheConfigurationSheetAndPrintsEachChosenSheetWhileStayingOpen)
{
    int ran = 0;
    Run([&](HWND dialog) {
        ++ran;
        EXPECT_EQ(IsDlgButtonChecked(dialog, kConfiguration), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(IsDlgButtonChecked(dialog, kSupplies), static_cast<UINT>(BST_UNCHECKED));
        EXPECT_EQ(IsDlgButtonChecked(dialog, kUsage), static_cast<UINT>(BST_UNCHECKED));
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kPrint)));
        EXPECT_TRUE(IsWindowVisible(dialog)) << "the dialog stays open after printing";
        CheckRadioButton(dialog, kConfiguration, kUsage, kUsage);
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kPrint)));
        EXPECT_TRUE(IsWindowVisible(dialog));
    });
    // The expectations inside the script count only if it ran.
    EXPECT_EQ(ran, 1);
    const std::vector<JobSeen> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].document, u"Configuration Status Sheet");
    EXPECT_EQ(jobs[0].pages, 1u);
    // The kinds follow the radios: 5131 gives 1, 5132 gives 2 and 5133 gives 3.
    EXPECT_EQ(jobs[0].kind, 1);
    EXPECT_EQ(jobs[1].document, u"Usage History Sheet");
    EXPECT_EQ(jobs[1].pages, 1u);
    EXPECT_EQ(jobs[1].kind, 3);
    EXPECT_TRUE(zq::ui::ShownMessageBoxes().empty());
}

TEST_F(StatusSheetDialogTest, EachKindHasItsDocumentName)
{
    auto dialog = package->GetUIProcManager()->CreateDialog(kStatusSheetDialog, package.get(), nullptr, nullptr);
    auto* sheets = dynamic_cast<UIProc::CDialogPrintSTS*>(dialog.get());
    ASSERT_NE(sheets, nullptr);
    EXPECT_EQ(sheets->PrintSheet(kSupplies), 1);
    // Must not spool anything either: the queue below holds just the supplies sheet.
    EXPECT_EQ(sheets->PrintSheet(9999), 0) << "not one of the three radios";
    const std::vector<JobSeen> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].document, u"Supplies Status Sheet");
    EXPECT_EQ(jobs[0].kind, 2);
}

TEST_F(StatusSheetDialogTest, ASheetThePrinterDoesNotTakeShowsWhyAndCountsAsNotPrinted)
{
    auto dialog = package->GetUIProcManager()->CreateDialog(kStatusSheetDialog, package.get(), nullptr, nullptr);
    auto* sheets = dynamic_cast<UIProc::CDialogPrintSTS*>(dialog.get());
    ASSERT_NE(sheets, nullptr);
    HANDLE printer = nullptr;
    // Deleting a printer needs a handle opened with administer rights, which default access need
    // not include. The dialog was made before, while its printer still existed.
    PRINTER_DEFAULTSW administer{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPagePrinterName), &printer, &administer));
    ASSERT_TRUE(DeletePrinter(printer)) << GetLastError();
    ClosePrinter(printer);
    EXPECT_EQ(sheets->PrintSheet(kConfiguration), 0);
    const auto& boxes = zq::ui::ShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              u"The status sheet could not be printed. Check that the printer is installed and available.");
}
