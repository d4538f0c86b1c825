// zqspool delete-driver on the sample driver: refused while a printer uses
// it, and otherwise the driver's module removes its shared data before the
// driver goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "datamgr/DataManagerHelpers.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/spooler/Printers.h"
#include "services/AUDFController.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/DriverSharedData.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::DriverInstallation;
using zq::test::DriverLine;
using zq::test::ProcessResult;

// Runs zqspool delete-driver against an installed sample driver and checks the outcome and what is
// left in the driver's data folder, the registry and the settings store. SetUp builds the full
// state of printers, files and keys, so a test that leaves it alone gets the refusal. The other
// two tests remove the printers first, then delete the driver and look at which keys remain.
constexpr char kDriver[] = "ORVIX Universal Driver";
using zq::test::kOtherDriverKey;
using zq::test::kOwnDriverKey;
using zq::test::kSharedDataFiles;
using zq::test::kSharedDriversKey;
using zq::test::kSharedVendorKey;
// The last part of this path repeats kDriver's text, so a change of the driver's name must be made
// in both.
constexpr char16_t kDriverRecord[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3\\ORVIX Universal Driver";
using zq::test::Zqspool;

// Each UTF-16 unit becomes one char, which is right for ASCII text only; a unit such as 0x0416
// would lose its high byte.
std::string Narrow(const char16_t* wide) { return std::string(wide, wide + std::char_traits<char16_t>::length(wide)); }

class ZqspoolDeleteDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(driver_.Ready()) << driver_.Error();
        ASSERT_TRUE(driver_.InstallDataManagerModules()) << driver_.Error();
        // The controller is given a path to ZQAUDF01.DLL, hence the install of the modules before
        // it. MakeKeys dereferences store_, so a null has to end SetUp here.
        store_ = DataMgr::NewAUDFController((std::u16string(zq::kDriverPath) + u"\\ZQAUDF01.DLL").c_str());
        ASSERT_NE(store_, nullptr);
        fs::create_directories(ConvBinFolder());
        zq::test::WriteFileBytes(ConvBinFolder() / "ZQCFGB.BIN", "compiled");
        for (const char* name : kSharedDataFiles)
            zq::test::WriteFileBytes(DriverInstallation::DataFolder() / name, "shared");
        MakeKeys(kOwnDriverKey);
    }

    static fs::path ConvBinFolder() { return DriverInstallation::DataFolder() / "ConvBinData"; }

    void MakeKeys(const std::u16string& key) { ASSERT_TRUE(zq::test::MakeDriverKeys(*store_, key)); }
    // Store and registry are asked separately, as the tests expect a key to be present in both or
    // gone from both.
    bool InStore(const char16_t* key) { return zq::test::StoreHasKey(*store_, key); }
    static bool InRegistry(const char16_t* key) { return zq::test::RegistryHasKey(key); }

    void DeletePrinters()
    {
        // One printer left on the driver would still count as a use and make delete-driver refuse.
        for (DriverLine line : {DriverLine::Ink, DriverLine::Page, DriverLine::UnivLIJ}) {
            const ProcessResult r = Zqspool({"delete-printer", Narrow(DriverInstallation::PrinterName(line))});
            ASSERT_EQ(r.exitCode, 0) << r.err;
        }
    }

    // Members are built in this order and destroyed in reverse: the system root and locale stand
    // before the driver is installed, and the store controller goes before both the installation
    // and the root.
    zq::test::ScopedSystemRoot root_;
    zq::test::ScopedEnv locale_{"ZQ_LOCALE", "en-US"};
    DriverInstallation driver_{fs::path(ZQ_SAMPLE_DRIVER_DIR)};
    std::unique_ptr<AUDF::CAUDFController> store_;
};

TEST_F(ZqspoolDeleteDriverTest, ADriverInUseIsRefusedByNameAndNothingIsDeleted)
{
    const ProcessResult r = Zqspool({"delete-driver", kDriver});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    // The names come in alphabetical order, not in the order DeletePrinters uses, and the whole
    // text is compared.
    EXPECT_EQ(r.err, "zqspool: delete-driver: ORVIX Universal Driver: the driver is in use by printers Ink Printer, "
                     "LIJ Printer, Page Printer; delete its printers first (error 3001)\n");

    EXPECT_TRUE(InRegistry(kDriverRecord));
    EXPECT_TRUE(fs::exists(ConvBinFolder() / "ZQCFGB.BIN"));
    for (const char* name : kSharedDataFiles)
        EXPECT_TRUE(fs::exists(DriverInstallation::DataFolder() / name)) << name;
    EXPECT_TRUE(InStore(kOwnDriverKey));
    EXPECT_TRUE(InRegistry(kOwnDriverKey));
}

TEST_F(ZqspoolDeleteDriverTest, TheLastDriverTakesItsFilesItsKeysAndTheSharedKeys)
{
    DeletePrinters();
    const ProcessResult r = Zqspool({"delete-driver", kDriver});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "deleted driver ORVIX Universal Driver\n");

    EXPECT_FALSE(InRegistry(kDriverRecord));
    EXPECT_FALSE(fs::exists(ConvBinFolder()));
    for (const char* name : kSharedDataFiles)
        EXPECT_FALSE(fs::exists(DriverInstallation::DataFolder() / name)) << name;
    // With no other driver's key made, the shared keys go together with the driver's own.
    for (const char16_t* key : {kOwnDriverKey, kSharedDriversKey, kSharedVendorKey}) {
        EXPECT_FALSE(InStore(key)) << Narrow(key);
        EXPECT_FALSE(InRegistry(key)) << Narrow(key);
    }
}

TEST_F(ZqspoolDeleteDriverTest, AnotherDriversEntriesKeepTheSharedKeys)
{
    // This entry has to exist before the command runs: it is what keeps the two shared keys, while
    // the driver's own key still goes.
    MakeKeys(kOtherDriverKey);
    DeletePrinters();
    const ProcessResult r = Zqspool({"delete-driver", kDriver});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    EXPECT_FALSE(InStore(kOwnDriverKey));
    EXPECT_FALSE(InRegistry(kOwnDriverKey));
    for (const char16_t* key : {kOtherDriverKey, kSharedDriversKey, kSharedVendorKey}) {
        EXPECT_TRUE(InStore(key)) << Narrow(key);
        EXPECT_TRUE(InRegistry(key)) << Narrow(key);
    }
}

} // namespace
