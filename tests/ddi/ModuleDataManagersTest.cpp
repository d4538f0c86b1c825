// The data managers the module hands to the configuration API and to the
// PrintTicket provider: the line data managers bound to the sample printers.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "api/cfgx/CfgXDataManager.h"
#include "ddi/CfgXDataManagers.h"
#include "ddi/ModuleProvider.h"
#include "settings/UICore.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"

namespace zq::test {
namespace {

// Checks the data managers that two factories build for the sample printers. MakeCfgXDataManager
// is given a line number, and its manager is bound to a printer by Initialize, which has to return
// 1 before the model is asked anything. MakePrinterDataManager takes the printer handle itself, so
// its manager is read at once. SetUp must have installed the data manager modules before either
// factory is called.
class ModuleDataManagersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps gtest from running the test body, so no test meets a
        // half-installed driver.
        ASSERT_TRUE(driver.Ready()) << driver.Error();
        ASSERT_TRUE(driver.InstallDataManagerModules()) << driver.Error();
    }

    // Members are built in this order and destroyed in reverse, so the system root is in place
    // before the installation starts and outlives it.
    ScopedSystemRoot root;
    DriverInstallation driver{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
};

TEST_F(ModuleDataManagersTest, ConfigurationDataManagerOfEachLineOpensThePrintersModel)
{
    struct Row {
        int askedLine;
        DriverLine printer;
        int line;
    };
    // Any line but ink and the third line is the page line.
    for (const Row& row : {Row{1, DriverLine::Ink, 1}, Row{2, DriverLine::Page, 2}, Row{3, DriverLine::UnivLIJ, 3},
                           Row{0, DriverLine::Page, 2}, Row{7, DriverLine::Page, 2}}) {
        SCOPED_TRACE(row.askedLine);
        std::unique_ptr<CFGXAPI::ICfgXDataManager> manager = DDI::MakeCfgXDataManager(row.askedLine);
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->GetProductLine(), row.line);
        ASSERT_EQ(manager->Initialize(driver.Printer(row.printer), nullptr, nullptr, CFGXAPI::kModelNoCacheWrite,
                                      CFGXAPI::LocationMode::Installed),
                  1);
        EXPECT_EQ(manager->GetPrinterHandle(), driver.Printer(row.printer));
        EXPECT_EQ(manager->GetConfigurationFolder(), nullptr);
        ASSERT_NE(manager->GetFilePathManager(), nullptr);
        UICore::CUICore* model = manager->GetUICore();
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->GetFunctionType(9), UICore::FunctionValueType::List);
        EXPECT_NE(manager->GetConvDevWithProperty(), nullptr);
    }
}

TEST_F(ModuleDataManagersTest, ProviderDataManagerReadsThePrintersSettings)
{
    for (DriverLine line : {DriverLine::Ink, DriverLine::Page}) {
        // Whatever is not ink becomes 2, so a third line added to the loop needs its own case
        // here.
        const int productLine = line == DriverLine::Ink ? 1 : 2;
        std::unique_ptr<PTProvider::IPTDataManagerAccess> manager = DDI::MakePrinterDataManager(driver.Printer(line),
                                                                                                productLine);
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->GetPrinterHandle(), driver.Printer(line));
        ASSERT_NE(manager->GetPrinterInfo2(), nullptr);
        EXPECT_EQ(std::u16string(manager->GetPrinterInfo2()->pPrinterName), DriverInstallation::PrinterName(line));
        ASSERT_NE(manager->GetUICore(), nullptr);
        ASSERT_NE(manager->GetConvDev(), nullptr);
        // The current paper is one of the model's elements, never "nothing".
        EXPECT_NE(manager->GetItemValue(9), 0);
        // The converter writes the printer's settings as a whole private record.
        std::vector<BYTE> record(4080);
        EXPECT_NE(manager->GetConvDev()->GetDEVMODE(reinterpret_cast<DEVMODEW*>(record.data()), 4080), 0);
        // The public and the private part together must fill the 4080 bytes handed in, neither
        // less nor more.
        EXPECT_EQ(reinterpret_cast<DEVMODEW*>(record.data())->dmSize +
                      reinterpret_cast<DEVMODEW*>(record.data())->dmDriverExtra,
                  4080);
    }
}

} // namespace
} // namespace zq::test
