// The installed sample driver as the property sheets of the page-line tests
// load it: the data manager's modules, the help module with its resources,
// and the style template (the sample's unless a test writes another).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"
#include "tests/uires/UIResourcesFixture.h"

namespace zq::test {

inline void InstallSheetModules(DriverInstallation& driver)
{
    namespace fs = std::filesystem;
    ASSERT_TRUE(driver.Ready()) << driver.Error();
    ASSERT_TRUE(driver.InstallDataManagerModules()) << driver.Error();
    const fs::path folder = DriverInstallation::DriverFolder();
    DriverInstallation::InstallHelpModule();
    fs::copy_file(fs::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQUSTX.XML", folder / "ZQUSTX.XML",
                  fs::copy_options::overwrite_existing);
}

// Installs the sample style template with its first `from` replaced by `to`,
// for a test that needs one node of it changed.
inline void InstallChangedTemplate(const std::string& from, const std::string& to)
{
    namespace fs = std::filesystem;
    std::string xml = zq::test::ReadFileBytes(fs::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQUSTX.XML");
    const auto at = xml.find(from);
    ASSERT_NE(at, std::string::npos) << "the sample style template has no " << from;
    xml.replace(at, from.size(), to);
    std::ofstream(DriverInstallation::DriverFolder() / "ZQUSTX.XML", std::ios::binary | std::ios::trunc) << xml;
}

} // namespace zq::test
