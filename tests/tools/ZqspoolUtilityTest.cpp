// The utility page of the device sheet of both sample printers: written with
// every other page and dialog by zqspool screenshots, its print queue button
// opening the printer's queue and its information button the printer and
// option information list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;

constexpr const char* kUtilityPage = "2";
constexpr const char* kQueueButton = "2364";
constexpr const char* kInformationButton = "2359";
// The information dialog is 220 by 160 dialog units, 1.5 pixels a unit.
constexpr unsigned kInformationWidth = 330;

using zq::test::Zqspool;

class ZqspoolUtilityTest : public zq::test::SamplePrintersTest {
protected:
};

} // namespace

TEST_F(ZqspoolUtilityTest, ScreenshotsWriteTheUtilityPageAndTheInformationDialog)
{
    for (const std::string printer : {"Ink", "Page"}) {
        SCOPED_TRACE(printer);
        const fs::path shots = dir.path() / printer;
        const ProcessResult all = Zqspool({"screenshots", printer, shots.string()});
        ASSERT_EQ(all.exitCode, 0) << all.err;
        for (const char* name : {"device-page-2.png", "dialog-2360.png"}) {
            EXPECT_NE(all.out.find((shots / name).string()), std::string::npos) << name << "\n" << all.out;
            EXPECT_GT(zq::test::PngSize(shots / name).first, 0u) << name;
        }
    }
}

TEST_F(ZqspoolUtilityTest, ThePrintQueueButtonOpensTheQueueOfThePrinter)
{
    for (const std::string printer : {"Ink", "Page"}) {
        SCOPED_TRACE(printer);
        const ProcessResult clicked = Zqspool(
            {"properties", printer, "--device", "--page", kUtilityPage, "--click", kQueueButton});
        ASSERT_EQ(clicked.exitCode, 0) << clicked.err;
        const std::vector<zq::LaunchRecord> launches = zq::LaunchJournal();
        ASSERT_FALSE(launches.empty());
        EXPECT_EQ(launches.back().via, u"SHInvokePrinterCommandW");
        EXPECT_EQ(launches.back().program, zq::Utf8ToWide(printer));
    }
}

TEST_F(ZqspoolUtilityTest, TheInformationButtonOpensTheInformationList)
{
    const fs::path picture = dir.path() / "information.png";
    const ProcessResult clicked = Zqspool({"properties", "Ink", "--device", "--page", kUtilityPage, "--click",
                                           kInformationButton, "--screenshot", picture.string()});
    ASSERT_EQ(clicked.exitCode, 0) << clicked.err;
    EXPECT_EQ(zq::test::PngSize(picture).first, kInformationWidth) << "the information dialog, not the page";
}
