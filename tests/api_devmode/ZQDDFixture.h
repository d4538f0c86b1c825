// A driver installed in a private system root, the DEVMODE-API module
// stand-in that its INI file can name, and context records as callers lay
// them out.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/devmode/ZQDDContext.h"
#include "platform/Bitness.h"
#include "platform/Ini.h"
#include "platform/SystemRoot.h"
#include "standins/StandinFiles.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"

namespace zq::test {

namespace files = zq::standin::zqdd;
using DevmodeAPI::ZQDDContext;

// The INI key of this build's module and the name the tests give the module.
inline constexpr const char16_t* kModuleKey = zq::ForBuild(u"ZQDIModule32", u"ZQDIModule64");
inline constexpr char16_t kModuleName[] = u"ZQDDSTANDIN.DLL";
inline constexpr char kInstalledModule[] = "libZQDDSTANDIN.so";

// An address as the stand-in journals it.
inline std::string Address(const void* pointer) { return std::to_string(reinterpret_cast<std::uintptr_t>(pointer)); }

// A caller's record, larger than the fields it carries, zeroed.
class ContextRecord {
public:
    ContextRecord() : bytes_(sizeof(ZQDDContext) + 64, 0) {}

    void* Get() { return bytes_.data(); }
    void SetLayoutWord(WORD word) { std::memcpy(At(offsetof(ZQDDContext, layoutWord)), &word, sizeof word); }
    void SetAnsiName(const std::string& name)
    {
        std::memcpy(At(offsetof(ZQDDContext, ansiName)), name.c_str(), name.size() + 1);
    }
    void SetWideName(const std::u16string& name)
    {
        std::memcpy(At(offsetof(ZQDDContext, wideName)), name.c_str(), (name.size() + 1) * sizeof(char16_t));
    }
    // Fills a name field to its end with no terminator.
    void FillAnsiName(char c) { std::memset(At(offsetof(ZQDDContext, ansiName)), c, DevmodeAPI::kZQDDNameChars); }
    void FillWideName(char16_t c)
    {
        for (std::size_t i = 0; i < DevmodeAPI::kZQDDNameChars; ++i)
            std::memcpy(At(offsetof(ZQDDContext, wideName) + i * sizeof c), &c, sizeof c);
    }
    void* StoredPointer()
    {
        void* stored = nullptr;
        std::memcpy(&stored, At(offsetof(ZQDDContext, dataManager)), sizeof stored);
        return stored;
    }
    void SetStoredPointer(void* pointer)
    {
        std::memcpy(At(offsetof(ZQDDContext, dataManager)), &pointer, sizeof pointer);
    }
    const std::vector<BYTE>& Bytes() const { return bytes_; }

private:
    BYTE* At(std::size_t offset) { return bytes_.data() + offset; }

    std::vector<BYTE> bytes_;
};

class ZQDDFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(driver_.Ready()) << driver_.Error(); }

    // Installs a build of the stand-in beside the driver and names it in the
    // driver INI file.
    void InstallModule(const char* built)
    {
        std::filesystem::copy_file(std::filesystem::path(ZQ_BUILD_LIB_DIR) / built,
                                   DriverInstallation::DriverFolder() / kInstalledModule,
                                   std::filesystem::copy_options::overwrite_existing);
        SetModuleKey(kModuleName);
    }
    static void SetModuleKey(const char16_t* value)
    {
        ASSERT_TRUE(WritePrivateProfileStringW(u"ExportAPI", kModuleKey, value, DriverInstallation::IniPath().c_str()));
    }
    static void WriteResults(const std::string& lines)
    {
        std::filesystem::create_directories(zq::SystemRoot() / files::kFolder);
        std::ofstream(zq::standin::DataFile(files::kFolder, files::kResults)) << lines;
    }
    static std::vector<std::string> Journal()
    {
        std::string text;
        zq::standin::ReadAll(files::kFolder, files::kCalls, text);
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    static ContextRecord NewerContext(const std::u16string& printer)
    {
        ContextRecord record;
        record.SetLayoutWord(DevmodeAPI::kZQDDNewerLayoutWord);
        record.SetWideName(printer);
        return record;
    }
    static ContextRecord OlderContext(const std::string& printer)
    {
        ContextRecord record;
        record.SetLayoutWord(DevmodeAPI::kZQDDNewerLayoutWord - 1);
        record.SetAnsiName(printer);
        return record;
    }

    ScopedSystemRoot root_;
    DriverInstallation driver_{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
};

} // namespace zq::test
