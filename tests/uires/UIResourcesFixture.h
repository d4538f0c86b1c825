// An engine over a small model, a printer, the driver's style template and
// the stand-in UI resource modules, all reached through one path manager.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/spooler/Printers.h"
#include "tests/services/TestPrinter.h"
#include "tests/settings/EngineFixture.h"
#include "tests/support/TestSupport.h"

namespace zq::test {

// The built stand-in of a UI resource module.
inline std::filesystem::path BuiltModule(const char* name)
{
    return std::filesystem::path(ZQ_BUILD_LIB_DIR) / (std::string("lib") + name + ".so");
}

inline std::string DriverStyleTemplate()
{
    return zq::test::ReadFileBytes(std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQUSTX.XML");
}

// The engine's files and, beside them, the style template (path ids 3, 22,
// 20) and the three UI resource modules (6, 7, 8).
inline std::map<FileUtil::FilePathId, std::string> UIFiles()
{
    auto files = EngineFiles();
    files[3] = "ZQUSTX.XML";
    files[22] = "driver/ZQUSTX.XML";
    files[20] = "cache/ZQUSTB.BIN";
    files[6] = BuiltModule("zquires").string();
    files[7] = BuiltModule("zquicres").string();
    files[8] = BuiltModule("zquiptres").string();
    return files;
}

class UIResourcesFixture : public EngineFixture {
protected:
    void SetUp() override
    {
        printer = InstallTestPrinter();
        WriteStyle(DriverStyleTemplate());
    }
    void TearDown() override
    {
        if (printer)
            ClosePrinter(printer);
    }
    void WriteStyle(const std::string& xml)
    {
        std::ofstream(uiPaths.File("ZQUSTX.XML"), std::ios::binary | std::ios::trunc) << xml;
    }

    HANDLE printer = nullptr;
    FolderPaths uiPaths{dir.path(), UIFiles()};
};

} // namespace zq::test
