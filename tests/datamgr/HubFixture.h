// The installed test driver with everything a printer's data manager loads
// by path: the settings-store library, the language module, the UI resource
// modules (the string module also in the language module's name for English)
// and the driver's style template beside the data file, and data managers of
// the test lines over its printers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "datamgr/DataManagerCommon.h"
#include "settings/ModelInfo.h"
#include "tests/datamgr/TestDataManagerLine.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"

namespace zq::test {

class HubFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(driver_.Ready()) << driver_.Error();
        ASSERT_TRUE(driver_.InstallDataManagerModules()) << driver_.Error();
        namespace fs = std::filesystem;
        const fs::path folder = DriverInstallation::DriverFolder();
        fs::copy_file(fs::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQUSTX.XML", folder / "ZQUSTX.XML",
                      fs::copy_options::overwrite_existing);
    }

    // A data manager of the line initialised for its printer; the compiled
    // model cache is left unwritten unless the flags say otherwise.
    std::unique_ptr<TestDataManagerLine> Open(DriverLine line, DWORD loadFlags = UICore::ModelLoadFlags::NoCacheWrite,
                                              const std::vector<DWORD>* ids = nullptr)
    {
        auto hub = std::make_unique<TestDataManagerLine>(line);
        EXPECT_EQ(1, hub->Initialize(driver_.Printer(line), DataMgr::kCallerOther, nullptr, ids, 0, 0, nullptr,
                                     loadFlags, 0));
        return hub;
    }

    ScopedSystemRoot root_;
    ScopedEnv locale_{"ZQ_LOCALE", "en-US"};
    DriverInstallation driver_{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
};

} // namespace zq::test
