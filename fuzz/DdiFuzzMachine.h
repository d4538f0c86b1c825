// The machine of the fuzz targets that enter the printer interface module:
// the test driver installed in a private system root, with the test lines'
// data managers standing in for the product lines' (the built-in settings
// store: the fuzz tree installs no store library).
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "ddi/LineDataManager.h"
#include "tests/datamgr/TestDataManagerLine.h"
#include "tests/support/TestSupport.h"

namespace zq::fuzz {

struct DdiMachine {
    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv locale{"ZQ_LOCALE", "en-US"};
    zq::test::DriverInstallation driver{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};

    DdiMachine()
    {
        if (!driver.Ready()) {
            std::abort();
        }
        DDI::SetLineDataManagerMaker([](int line) -> std::unique_ptr<DataMgr::CDataManagerCommon> {
            auto made = std::make_unique<zq::test::TestDataManagerLine>(
                line == DataMgr::kProductLinePage ? zq::test::DriverLine::Page : zq::test::DriverLine::Ink);
            made->builtInStore = true;
            return made;
        });
    }
};

inline DdiMachine& TheDdiMachine()
{
    static DdiMachine machine;
    return machine;
}

inline void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// The printer's stored device-property record naming the line; none for 0.
inline void StoreLine(HANDLE printer, WORD line)
{
    if (line == 0) {
        DeletePrinterDataW(printer, const_cast<LPWSTR>(u"ZQDeviceProperty"));
        return;
    }
    std::vector<BYTE> record(1616);
    std::memcpy(record.data() + 70, &line, sizeof(line));
    SetPrinterDataW(printer, const_cast<LPWSTR>(u"ZQDeviceProperty"), REG_BINARY, record.data(), 1616);
}

} // namespace zq::fuzz
