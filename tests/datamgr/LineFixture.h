// A test of the line converters on the installed driver: rigs of each line,
// records and a way to change the installed model or driver INI file before
// a rig loads them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Ini.h"
#include "tests/datamgr/InstalledModel.h"
#include "tests/datamgr/LineRig.h"

namespace zq::test {

class LineFixture : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(driver_.Ready()) << driver_.Error(); }

    std::unique_ptr<LineRig> OpenRig(DriverLine line, const RigOptions& options = {})
    {
        auto rig = std::make_unique<LineRig>(driver_, line);
        EXPECT_TRUE(rig->Open(options));
        return rig;
    }

    static std::vector<BYTE> Record(std::size_t size = ConvDev::kDevModeSize) { return std::vector<BYTE>(size, 0); }
    static DEVMODEW* AsDevmode(std::vector<BYTE>& bytes) { return reinterpret_cast<DEVMODEW*>(bytes.data()); }

    static std::vector<BYTE> CurrentRecord(LineRig& rig)
    {
        std::vector<BYTE> record = Record();
        EXPECT_EQ(1, rig.converter->GetDEVMODE(AsDevmode(record), ConvDev::kDevModeSize));
        return record;
    }

    // Replaces a text of the installed model of a line (the copy its engine
    // reads) before a rig loads it.
    static void ChangeModel(DriverLine line, const std::string& from, const std::string& to)
    {
        ChangeInstalledModel(line, from, to);
    }

    // Writes a key of the installed driver INI file; no value deletes it.
    static void SetIniValue(const char16_t* section, const char16_t* key, const char16_t* value)
    {
        ASSERT_TRUE(WritePrivateProfileStringW(section, key, value, DriverInstallation::IniPath().c_str()));
    }

    ScopedSystemRoot root_;
    DriverInstallation driver_{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
};

} // namespace zq::test
