// The light path manager of a printer's driver: made from the printer's own
// driver name and INI file, for callers that hold a printer and no data
// manager.
#include <gtest/gtest.h>

#include <string>

#include "datamgr/DataManagerHelpers.h"
#include "platform/Ini.h"
#include "services/FilePath.h"
#include "services/LightFilePathManager.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"

namespace zq::test {
namespace {

// Checks that a path manager made from nothing but a printer handle can find files named in the
// INI of that printer's driver. A test sets or removes a key in the ExportAPI section, then builds
// the manager and asks GetPath for the path. A handle that leads to no printer gives no manager.
class LightPathManagerForPrinterTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(driver_.Ready()) << driver_.Error(); }

    static std::u16string IniFolder()
    {
        const std::u16string ini = DriverInstallation::IniPath();
        // The last backslash is kept, so a file name can be appended directly.
        return ini.substr(0, ini.find_last_of(u'\\') + 1);
    }

    // Declared before driver_, so it is constructed first and destroyed last.
    ScopedSystemRoot root_;
    DriverInstallation driver_{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
};

TEST_F(LightPathManagerForPrinterTest, ResolvesThePrintersDriverIniFile)
{
    ASSERT_TRUE(WritePrivateProfileStringW(u"ExportAPI", u"ZQDIModule64", u"ZQDIFORTEST.DLL",
                                           DriverInstallation::IniPath().c_str()));
    // Both lines must resolve to the same INI file, so the expected path does not depend on the
    // line.
    for (DriverLine line : {DriverLine::Ink, DriverLine::Page}) {
        const auto paths = DataMgr::NewLightFilePathManagerForPrinter(driver_.Printer(line));
        ASSERT_NE(paths, nullptr);
        WCHAR path[384] = {};
        ASSERT_EQ(paths->GetPath(41, path, 384, nullptr), 1);
        EXPECT_EQ(std::u16string(path), IniFolder() + u"ZQDIFORTEST.DLL");
        EXPECT_EQ(paths->GetPath(FilePathIds::IniFile, path, 384, nullptr), 1);
        EXPECT_EQ(std::u16string(path), DriverInstallation::IniPath());
    }
}

TEST_F(LightPathManagerForPrinterTest, AMissingKeyResolvesNothing)
{
    // A null value deletes the key. The manager is still made, and just the lookup of id 41
    // reports 0.
    ASSERT_TRUE(
        WritePrivateProfileStringW(u"ExportAPI", u"ZQDIModule64", nullptr, DriverInstallation::IniPath().c_str()));
    const auto paths = DataMgr::NewLightFilePathManagerForPrinter(driver_.Printer(DriverLine::Ink));
    ASSERT_NE(paths, nullptr);
    WCHAR path[384] = {};
    EXPECT_EQ(paths->GetPath(41, path, 384, nullptr), 0);
}

TEST_F(LightPathManagerForPrinterTest, NoPrinterNoManager)
{
    EXPECT_EQ(DataMgr::NewLightFilePathManagerForPrinter(nullptr), nullptr);
    // A pointer that is not null but is no printer handle must be refused like null.
    int notAPrinter = 0;
    EXPECT_EQ(DataMgr::NewLightFilePathManagerForPrinter(&notAPrinter), nullptr);
}

} // namespace
} // namespace zq::test
