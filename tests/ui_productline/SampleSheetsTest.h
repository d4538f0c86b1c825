// A test of the sample printers' property sheets: a system root with the
// sample driver installed for the sheets, the driver module's factory rows,
// and the line tables given back as they were when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ui/UiDriver.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"
#include "tests/ui_productline/InstalledSheetDriver.h"
#include "ui/pages/PageFactories.h"
#include "ui/productline/ProductLineFactories.h"

namespace zq::test {

class SampleSheetsTest : public testing::Test {
protected:
    void SetUp() override
    {
        InstallSheetModules(driver);
        if (HasFatalFailure())
            return;
        UIProc::InstallDriverUIFactories();
    }
    void TearDown() override
    {
        zq::ui::ClearScripts();
        UIProc::InkLineFactories() = savedInk;
        UIProc::PageLineFactories() = savedPage;
    }

    ScopedSystemRoot root;
    ScopedEnv locale{"ZQ_LOCALE", "en-US"};
    DriverInstallation driver{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
    UIProc::CProductLineFactories savedInk = UIProc::InkLineFactories();
    UIProc::CProductLineFactories savedPage = UIProc::PageLineFactories();
};

} // namespace zq::test
