// A printer for the dialog tool tests: the driver's data file, a style
// template, a model and the built UI stand-ins under the names the data
// file gives them, and the printer added with zqspool.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/SystemRoot.h"
#include "tests/support/TestSupport.h"

namespace zq::test {

inline ProcessResult Zqspool(const std::vector<std::string>& args) { return RunProgram(ZQSPOOL_PATH, args); }

// A built stand-in and the names the driver knows it by.
struct InstalledModule {
    const char* built;
    std::vector<const char*> installed;
};

inline std::filesystem::path BuiltLibrary(const char* name)
{
    return std::filesystem::path(ZQ_BUILD_LIB_DIR) / (std::string("lib") + name + ".so");
}

// Installs the driver's files and adds the printer on the FILE: port; a
// test failure when zqspool refuses it.
inline void InstallUiPrinter(const std::string& printer, const std::string& styleTemplate, const std::string& model,
                             const std::vector<InstalledModule>& modules)
{
    namespace fs = std::filesystem;
    const fs::path driver = zq::MapWindowsPath(std::u16string_view(zq::kDriverPath));
    const fs::path data = zq::MapWindowsPath(std::u16string_view(u"C:\\ProgramData\\ORVIX\\ORVIX Universal Driver"));
    fs::create_directories(driver);
    fs::create_directories(data);
    fs::copy_file(fs::path(ZQ_TEST_DATA_DIR) / "driver" / "ZQDRV.INI", driver / "ZQDRV.INI");
    std::ofstream(driver / "ZQUSTX.XML", std::ios::binary) << styleTemplate;
    for (const fs::path& folder : {driver, data})
        std::ofstream(folder / "ZQCFGXI.XML", std::ios::binary) << model;
    for (const InstalledModule& module : modules) {
        for (const char* name : module.installed)
            fs::copy_file(BuiltLibrary(module.built), driver / name);
    }
    for (const char* name : {"ZQHELPRES.DLL", "ZQHELPRES_1033.DLL"})
        std::ofstream(driver / name) << "help resources";
    const ProcessResult added = Zqspool(
        {"add-printer", printer, "--driver", "ORVIX Universal Driver", "--port", "FILE:", "--data-file", "ZQDRV.INI"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
}

} // namespace zq::test
