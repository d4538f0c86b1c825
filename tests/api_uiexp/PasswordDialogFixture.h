// The sample driver installed in a private system root with its page
// printer, whose job password dialog the tests drive as outside callers do:
// through the export of the built printer interface module.
#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "api/ZQDriverAPI.h"
#include "datamgr/DataManagerCommon.h"
#include "platform/ui/UiDriver.h"
#include "tests/api_uiexp/PasswordRecords.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"

namespace zq::test {

inline constexpr WORD kPasswordDialog = 5550;
inline constexpr int kUserNameEdit = 5501;
inline constexpr int kJobNameEdit = 5502;
inline constexpr int kPasswordEdit = 5503;
inline constexpr int kOKButton = 5504;
inline constexpr int kCancelButton = 5505;
inline constexpr char kModulePath[] = ZQ_BUILD_LIB_DIR "/" ZQ_DDI_MODULE_FILE;

using DispPasswordDialogFn = decltype(&DispPasswordDialog);

class PasswordDialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(driver_.Ready()) << driver_.Error();
        ASSERT_TRUE(driver_.InstallDataManagerModules()) << driver_.Error();
        namespace fs = std::filesystem;
        const fs::path folder = DriverInstallation::DriverFolder();
        fs::copy_file(fs::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQUSTX.XML", folder / "ZQUSTX.XML",
                      fs::copy_options::overwrite_existing);
        // Every UI manager loads the help module; its resource files need only be there.
        DriverInstallation::InstallHelpModule();
        ASSERT_TRUE(driver_.StoreProductLine(DriverLine::Page, DataMgr::kProductLinePage)) << driver_.Error();
        module_ = dlopen(kModulePath, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module_, nullptr) << dlerror();
        show_ = reinterpret_cast<DispPasswordDialogFn>(dlsym(module_, "DispPasswordDialog"));
        ASSERT_NE(show_, nullptr);
    }
    void TearDown() override
    {
        zq::ui::ClearScripts();
        if (module_ != nullptr)
            dlclose(module_);
    }

    HANDLE PagePrinter() const { return driver_.Printer(DriverLine::Page); }
    int32_t Show(SJobPasswordRecord* record, void* third = nullptr) const
    {
        return show_(PagePrinter(), record, third);
    }

    ScopedSystemRoot root_;
    DriverInstallation driver_{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
    void* module_ = nullptr;
    DispPasswordDialogFn show_ = nullptr;
};

} // namespace zq::test
