// zqspool settings on the sample driver's printers: every function of the
// printer's model with its name, current choice and state, after a DEVMODE
// file when one is given.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "datamgr/ConvDev.h"
#include "datamgr/DataManagerCommon.h"
#include "datamgr/DataManagerFactories.h"
#include "datamgr/PrivateRecords.h"
#include "platform/spooler/Printers.h"
#include "settings/ModelInfo.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using zq::test::DriverInstallation;
using zq::test::DriverLine;
using zq::test::ProcessResult;

constexpr std::size_t kProductLineOffset = 70;
constexpr DWORD kPaperFunction = 9;
constexpr DWORD kLegal = 5;

ProcessResult Zqspool(const std::vector<std::string>& args) { return zq::test::RunProgram(ZQSPOOL_PATH, args); }

bool HasLine(const std::string& out, const std::string& line)
{
    return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}

class ZqspoolSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(driver_.Ready()) << driver_.Error();
        // The string module names nothing here but must load for the light
        // UI resources; the store library serves the DEVMODE converter.
        const fs::path folder = DriverInstallation::DriverFolder();
        const struct {
            const char* built;
            const char* installed;
        } libraries[] = {{"libzqaudf.so", "libZQAUDF01.so"},
                         {"libzqlmw.so", "libZQLMW.so"},
                         {"libzquires.so", "libZQUIRES.so"},
                         {"libzquires.so", "libZQUIRES_1033.so"}};
        for (const auto& library : libraries) {
            fs::copy_file(fs::path(ZQ_BUILD_LIB_DIR) / library.built, folder / library.installed,
                          fs::copy_options::overwrite_existing);
        }
        StoreLine(DriverLine::Page, DataMgr::kProductLinePage);
    }
    // The line the printer's device-property record names.
    void StoreLine(DriverLine printer, WORD line)
    {
        std::vector<BYTE> record(ConvDev::kPropertySize, 0);
        record[kProductLineOffset] = static_cast<BYTE>(line);
        ASSERT_EQ(ERROR_SUCCESS, SetPrinterDataW(driver_.Printer(printer), const_cast<LPWSTR>(u"ZQDeviceProperty"),
                                                 REG_BINARY, record.data(), static_cast<DWORD>(record.size())));
    }
    // A DEVMODE of the page printer with Legal paper, written to a file.
    std::string LegalDevmode()
    {
        auto manager = DataMgr::MakeDataManager(DataMgr::kProductLinePage);
        EXPECT_EQ(1, manager->Initialize(driver_.Printer(DriverLine::Page), DataMgr::kCallerOther, nullptr, nullptr, 0,
                                         0, nullptr, UICore::ModelLoadFlags::NoCacheWrite, 0));
        // The converter's first use loads the default DEVMODE into the engine.
        ConvDev::IConvDev* converter = manager->GetConvDev();
        EXPECT_NE(converter, nullptr);
        EXPECT_EQ(1, manager->SetItemValue(kPaperFunction, kLegal));
        std::string record(ConvDev::kDevModeSize, '\0');
        if (converter != nullptr) {
            EXPECT_EQ(1, converter->GetDEVMODE(reinterpret_cast<DEVMODEW*>(record.data()), ConvDev::kDevModeSize));
        }
        const std::string file = (dir_.path() / "legal.dev").string();
        zq::test::WriteFileBytes(file, record);
        return file;
    }

    zq::test::ScopedSystemRoot root_;
    zq::test::ScopedEnv locale_{"ZQ_LOCALE", "en-US"};
    zq::test::ScopedTempDir dir_;
    DriverInstallation driver_{fs::path(ZQ_TEST_DATA_DIR) / "driver"};
};

} // namespace

TEST_F(ZqspoolSettingsTest, ListsThePaperSizeWithItsElementName)
{
    const ProcessResult r = Zqspool({"settings", "Page Printer"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(HasLine(r.out, "function 9 \"Paper size\": element 9 \"A4\" (selectable)")) << r.out;
    // A function the sample model does not name.
    EXPECT_NE(r.out.find("\nfunction 6 -: element "), std::string::npos) << r.out;
}

TEST_F(ZqspoolSettingsTest, ADevmodeFileIsLoadedFirst)
{
    const std::string legal = LegalDevmode();
    const ProcessResult r = Zqspool({"settings", "Page Printer", "--devmode", legal});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(HasLine(r.out, "function 9 \"Paper size\": element 5 \"Legal\" (selectable)")) << r.out;
}

TEST_F(ZqspoolSettingsTest, TheLineComesFromTheDeviceProperty)
{
    // Without a record the ink line serves: its model has other papers.
    const ProcessResult ink = Zqspool({"settings", "Ink Printer"});
    ASSERT_EQ(ink.exitCode, 0) << ink.err;
    EXPECT_TRUE(HasLine(ink.out, "function 9 \"Paper Size\": element 1 - (selectable)")) << ink.out;
}

TEST_F(ZqspoolSettingsTest, AForeignOrDamagedDevmodeIsRefused)
{
    // A public DEVMODE is not one of this driver; a file shorter than a
    // DEVMODE is none at all.
    std::string publicOnly(220, '\0');
    publicOnly[64] = '\x01';
    publicOnly[65] = '\x04';
    publicOnly[68] = '\xdc';
    const std::string foreign = (dir_.path() / "foreign.dev").string();
    zq::test::WriteFileBytes(foreign, publicOnly);
    const std::string shortFile = (dir_.path() / "short.dev").string();
    zq::test::WriteFileBytes(shortFile, std::string(100, '\0'));
    for (const std::string& file : {foreign, shortFile}) {
        SCOPED_TRACE(file);
        const ProcessResult r = Zqspool({"settings", "Page Printer", "--devmode", file});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(r.err.rfind("zqspool: settings: " + file + " is not a DEVMODE of this printer's line (check ", 0), 0u)
            << r.err;
    }
}
