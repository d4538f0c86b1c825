// Changes to the installed driver's model files and data file, made before a
// converter or data manager loads them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Ini.h"
#include "tests/support/DriverInstallation.h"

namespace zq::test {

// Replaces the first occurrence of a text in the installed model of a line
// (the copy its engine reads).
inline void ChangeInstalledModel(DriverLine line, const std::string& from, const std::string& to)
{
    const char* names[] = {"ZQCFGXI.XML", "ZQCFGXP.XML", "ZQCFGXL.XML"};
    const std::filesystem::path file = DriverInstallation::DataFolder() / names[static_cast<int>(line)];
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    std::string model = text.str();
    const std::size_t at = model.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    model.replace(at, from.size(), to);
    std::ofstream(file, std::ios::trunc) << model;
}

// Writes a key of the installed driver INI file; no value deletes it.
inline void SetInstalledIniValue(const char16_t* section, const char16_t* key, const char16_t* value)
{
    ASSERT_TRUE(WritePrivateProfileStringW(section, key, value, DriverInstallation::IniPath().c_str()));
}

} // namespace zq::test
