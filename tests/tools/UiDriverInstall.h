// A printer for the dialog tool tests: the driver's data file with its
// language data, a style template, a model (as the ink line's configuration
// and its language base), the settings-store and language modules and the
// built UI stand-ins under the names the data file gives them, the printer
// added with zqspool and marked as an ink-line queue, so that the driver's
// UI data package opens it with the ink line.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/SystemRoot.h"
#include "platform/spooler/Printers.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ZqspoolProgram.h"

namespace zq::test {

// A built stand-in and the names the driver knows it by.
struct InstalledModule {
    const char* built;
    std::vector<const char*> installed;
};

inline std::filesystem::path BuiltLibrary(const char* name)
{
    return std::filesystem::path(ZQ_BUILD_LIB_DIR) / (std::string("lib") + name + ".so");
}

inline constexpr WORD kInkLine = 1;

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
    for (const char* name : {"ZQDRV.INI", "ZQLMW.DAT"})
        fs::copy_file(fs::path(ZQ_SAMPLE_DRIVER_DIR) / name, driver / name);
    std::ofstream(driver / "ZQUSTX.XML", std::ios::binary) << styleTemplate;
    for (const fs::path& file : {driver / "ZQCFGXI.XML", driver / "ZQCFGXI_1033.XML", data / "ZQCFGXI.XML"})
        std::ofstream(file, std::ios::binary) << model;
    std::vector<InstalledModule> all = {{"zqaudf", {"ZQAUDF01.DLL"}}, {"zqlmw", {"ZQLMW.DLL"}}};
    all.insert(all.end(), modules.begin(), modules.end());
    for (const InstalledModule& module : all) {
        for (const char* name : module.installed)
            fs::copy_file(BuiltLibrary(module.built), driver / name);
    }
    for (const char* name : {"ZQHELPRES.DLL", "ZQHELPRES_1033.DLL"})
        std::ofstream(driver / name) << "help resources";
    const ProcessResult added = Zqspool(
        {"add-printer", printer, "--driver", "ORVIX Universal Driver", "--port", "FILE:", "--data-file", "ZQDRV.INI"});
    ASSERT_EQ(added.exitCode, 0) << added.err;

    std::u16string name(printer.begin(), printer.end());
    HANDLE opened = nullptr;
    PRINTER_DEFAULTSW administer{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &opened, &administer));
    std::string error;
    const bool stored = StoreDevicePropertyLine(opened, kInkLine, error);
    ClosePrinter(opened);
    ASSERT_TRUE(stored) << error;
}

// The built UI stand-ins under the names the data file gives them; the
// string module also in the language the language module picks.
inline const std::vector<InstalledModule>& SampleUiModules()
{
    static const std::vector<InstalledModule> modules = {
        {"zquires", {"ZQUIRES.DLL", "ZQUIRES_1033.DLL"}},
        {"zquicres", {"ZQUICRES.DLL"}},
        {"zquiptres", {"ZQUIPTRES.DLL"}},
        {"zqhelpm", {"ZQHELPM.DLL"}},
    };
    return modules;
}

// The sample style template, with the poster dialog's second button (3104)
// made a push button that opens the stamp dialog (300).
inline std::string SampleTemplateWithStampButton()
{
    std::string text = ReadFileBytes(std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQUSTX.XML");
    const std::string cancel = "<CL CL=\"3104\" T=\"18\"/>";
    const auto at = text.find(cancel);
    if (at != std::string::npos)
        text.replace(at, cancel.size(), "<CL CL=\"3104\" T=\"2\" OI=\"300\"/>");
    return text;
}

} // namespace zq::test
