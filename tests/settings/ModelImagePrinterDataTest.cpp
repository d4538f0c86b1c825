/*
 * Stores a compiled model image as printer data and loads it back, then checks that cut-off values
 * and bad arguments are refused. The fixture builds one image from the sample model and installs a
 * test printer; each test saves or stores bytes under the shared value name and reads them with a
 * separate handler.
 */
#include <gtest/gtest.h>

#include "platform/Registry.h"
#include "platform/spooler/Printers.h"
#include "settings/ModelInfoBinHandler.h"
#include "settings/ModelInfoXmlHandler.h"
#include "tests/services/TestPrinter.h"
#include "tests/settings/SettingsTestData.h"
#include "tests/support/ByteCompare.h"
#include "tests/support/TestSupport.h"

using namespace UICore;

namespace {

class AdminImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        printer_ = zq::test::InstallTestPrinter();
        ASSERT_NE(printer_, nullptr);
        CModelInfoXmlHandler xml;
        ASSERT_EQ(xml.Load(zq::test::WidePath(zq::test::SettingsData("model_base.xml")).c_str()), S_OK);
        ASSERT_EQ(image_.BuildFromXml(&xml), S_OK);
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp stopped early, so the handle may still be null.
        if (printer_)
            ClosePrinter(printer_);
    }
    // Writes raw bytes under the same value name without SaveToPrinterData, so a test can store a
    // damaged image.
    DWORD Store(std::vector<uint8_t> bytes)
    {
        return SetPrinterDataW(printer_, const_cast<LPWSTR>(kAdminImageValueName), REG_BINARY, bytes.data(),
                               static_cast<DWORD>(bytes.size()));
    }

    // Constructed before SetUp and destroyed after TearDown, so the printer is opened and closed
    // under this root.
    zq::test::ScopedSystemRoot root_;
    HANDLE printer_ = nullptr;
    CModelInfoBinHandler image_;
};

} // namespace

TEST_F(AdminImageTest, StoredImageLoadsBackFromPrinterData)
{
    CModelInfoBinHandler loaded;
    EXPECT_EQ(loaded.LoadFromPrinterData(printer_), S_FALSE) << "no value yet";
    ASSERT_EQ(image_.SaveToPrinterData(printer_, kAdminImageValueName), 1);
    ASSERT_EQ(loaded.LoadFromPrinterData(printer_), S_OK);
    EXPECT_TRUE(zq::test::SameBytes(loaded.ImageBytes(), image_.ImageBytes()));
    EXPECT_EQ(loaded.GetCustomVersion(), 5u);
}

TEST_F(AdminImageTest, DamagedOrMissingValuesAreRefused)
{
    std::vector<uint8_t> bytes = image_.ImageBytes();
    // Storing the damaged value must succeed; the refusal is expected only on loading.
    ASSERT_EQ(Store(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)), static_cast<DWORD>(ERROR_SUCCESS));
    CModelInfoBinHandler loaded;
    EXPECT_EQ(loaded.LoadFromPrinterData(printer_), S_FALSE) << "shorter than its header announces";
    EXPECT_FALSE(loaded.IsLoaded());
    ASSERT_EQ(Store(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40)), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(loaded.LoadFromPrinterData(printer_), S_FALSE) << "shorter than a header";
    EXPECT_EQ(loaded.LoadFromPrinterData(nullptr), E_INVALIDARG);
    CModelInfoBinHandler empty;
    EXPECT_EQ(empty.SaveToPrinterData(printer_, kAdminImageValueName), 0) << "nothing loaded";
    EXPECT_EQ(image_.SaveToPrinterData(nullptr, kAdminImageValueName), 0);
}
