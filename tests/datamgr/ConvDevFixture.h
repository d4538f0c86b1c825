// A test on the installed driver: a fresh system root, the driver with one
// printer per line, and converters over the printers' engines.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "datamgr/PrivateRecords.h"
#include "tests/datamgr/ConverterRig.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"

namespace zq::test {

class ConvDevFixture : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(driver_.Ready()) << driver_.Error(); }

    // A rig of the line whose converter has been initialised.
    std::unique_ptr<ConverterRig> OpenRig(DriverLine line, const RigOptions& options = {})
    {
        auto rig = std::make_unique<ConverterRig>(driver_, line);
        EXPECT_TRUE(rig->Open(options));
        return rig;
    }

    static std::vector<BYTE> Record(std::size_t size = ConvDev::kDevModeSize) { return std::vector<BYTE>(size, 0); }
    static DEVMODEW* AsDevmode(std::vector<BYTE>& bytes) { return reinterpret_cast<DEVMODEW*>(bytes.data()); }

    // The record the converter writes for the current settings.
    static std::vector<BYTE> CurrentRecord(ConverterRig& rig)
    {
        std::vector<BYTE> record = Record();
        EXPECT_EQ(1, rig.converter->GetDEVMODE(AsDevmode(record), ConvDev::kDevModeSize));
        return record;
    }

    ScopedSystemRoot root_;
    DriverInstallation driver_{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
};

} // namespace zq::test
