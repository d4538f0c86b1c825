// The data managers of the fuzz targets that open handles of the DEVMODE API
// families on the sample printers: the test line with the built-in settings
// store (the fuzz tree builds no store library or language module), never
// writing the model cache that both sample printers' driver shares.
#pragma once

#include <cstdlib>
#include <memory>
#include <vector>

#include "datamgr/DataManagerCommon.h"
#include "settings/ModelInfo.h"
#include "tests/datamgr/TestDataManagerLine.h"

namespace zq::fuzz {

class DevmodeFuzzDataManager : public zq::test::TestDataManagerLine {
public:
    explicit DevmodeFuzzDataManager(zq::test::DriverLine line) : TestDataManagerLine(line) { builtInStore = true; }
    int Initialize(HANDLE printer, int callerKind, LPCWSTR dataFile, const std::vector<DWORD>* itemIds,
                   int consoleLocale, int convMode, LPCWSTR componentFolder, DWORD loadFlags, int locationMode) override
    {
        return TestDataManagerLine::Initialize(printer, callerKind, dataFile, itemIds, consoleLocale, convMode,
                                               componentFolder, loadFlags | UICore::ModelLoadFlags::NoCacheWrite,
                                               locationMode);
    }
};

// The maker the families take (DevmodeAPI::SetDataManagerMaker).
inline std::unique_ptr<DataMgr::CDataManagerCommon> MakeDevmodeFuzzDataManager(int line)
{
    return std::make_unique<DevmodeFuzzDataManager>(line == DataMgr::kProductLinePage ? zq::test::DriverLine::Page
                                                                                      : zq::test::DriverLine::Ink);
}

} // namespace zq::fuzz
