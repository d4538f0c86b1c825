// The installed test driver with the data managers of the test lines standing
// in for the product-line data managers: every data manager the printer
// interface makes is recorded by the line it was asked for.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ddi/LineDataManager.h"
#include "platform/DevMode.h"
#include "platform/spooler/Printers.h"
#include "tests/datamgr/HubFixture.h"
#include "tests/datamgr/TestDataManagerLine.h"

namespace zq::test {

// A device-property record of the given size whose line field says line.
inline void StoreProperty(HANDLE printer, WORD line, DWORD size = 1616)
{
    std::vector<BYTE> record(size);
    std::memcpy(record.data() + 70, &line, sizeof(line));
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"ZQDeviceProperty"), REG_BINARY, record.data(), size),
              static_cast<DWORD>(ERROR_SUCCESS));
}

// A zeroed DEVMODE buffer of the given public and private sizes, with the
// product code at byte 232 when it reaches there.
inline std::vector<BYTE> DevModeBytes(WORD publicSize, WORD extra, DWORD code = 0)
{
    std::vector<BYTE> bytes(static_cast<std::size_t>(publicSize) + extra);
    auto* devMode = reinterpret_cast<DEVMODEW*>(bytes.data());
    devMode->dmSize = publicSize;
    devMode->dmDriverExtra = extra;
    devMode->dmSpecVersion = 0x401;
    if (bytes.size() >= 236)
        std::memcpy(bytes.data() + 232, &code, sizeof(code));
    return bytes;
}

class DdiLineFixture : public HubFixture {
protected:
    void SetUp() override
    {
        HubFixture::SetUp();
        DDI::SetLineDataManagerMaker([this](int line) -> std::unique_ptr<DataMgr::CDataManagerCommon> {
            lines.push_back(line);
            if (failMaker)
                return nullptr;
            auto made = std::make_unique<TestDataManagerLine>(line == DataMgr::kProductLinePage ? DriverLine::Page
                                                                                                : DriverLine::Ink);
            made->builtInStore = true;
            return made;
        });
    }
    void TearDown() override { DDI::SetLineDataManagerMaker({}); }

    HANDLE Printer(DriverLine line) { return driver_.Printer(line); }

    static bool EditDriverFile(const char* name, const std::string& from, const std::string& to)
    {
        return DriverInstallation::EditDriverFile(name, from, to);
    }

    // The printer's private DEVMODE with some settings changed.
    std::vector<BYTE> DevModeWith(DriverLine line, DWORD functionId, DWORD value)
    {
        return DevModeWith(line, {{functionId, value}});
    }
    std::vector<BYTE> DevModeWith(DriverLine line, std::initializer_list<std::pair<DWORD, DWORD>> settings)
    {
        auto hub = Open(line);
        // The converter loads the printer's default DEVMODE when it is made.
        ConvDev::IConvDev* converter = hub->GetConvDev();
        for (auto [functionId, value] : settings)
            EXPECT_EQ(hub->SetItemValue(functionId, value), 1) << functionId;
        std::vector<BYTE> record(4080);
        EXPECT_EQ(converter->GetDEVMODE(reinterpret_cast<DEVMODEW*>(record.data()), 4080), 1);
        return record;
    }

    std::vector<int> lines;
    bool failMaker = false;
};

inline DEVMODEW* AsDevMode(std::vector<BYTE>& bytes) { return reinterpret_cast<DEVMODEW*>(bytes.data()); }

} // namespace zq::test
