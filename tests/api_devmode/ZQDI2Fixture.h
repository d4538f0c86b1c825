// A driver installed in a private system root whose ZQDI2 handles open the
// product-line data managers; they keep what the settings model held for a
// few items when they are released.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "api/ZQDriverAPI.h"
#include "api/devmode/DevmodeDataManager.h"
#include "api/devmode/ZQDI2Exports.h"
#include "api/devmode/ZQDI2Handle.h"
#include "datamgr/DataManagerInk.h"
#include "datamgr/DataManagerPage.h"
#include "datamgr/DataManagerUnivLIJ.h"
#include "datamgr/PrivateRecords.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "services/AUDFController.h"
#include "settings/ModelInfo.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"

namespace zq::test {

namespace ZQDI2 = DevmodeAPI::ZQDI2;

// The value each watched item had in the model when its data manager went.
inline std::map<DWORD, DWORD>& ReleasedValues()
{
    static std::map<DWORD, DWORD> values;
    return values;
}

// A product-line data manager that keeps what the settings model held for
// the watched items when it goes.
template <class Line>
class WatchedDataManager : public Line {
public:
    // The sample printers of all lines share one driver and with it one
    // compiled model cache: a handle never writes it, or the next handle of
    // another line would load this line's model.
    int Initialize(HANDLE printer, int callerKind, LPCWSTR dataFile, const std::vector<DWORD>* itemIds,
                   int consoleLocale, int convMode, LPCWSTR componentFolder, DWORD loadFlags, int locationMode) override
    {
        return Line::Initialize(printer, callerKind, dataFile, itemIds, consoleLocale, convMode, componentFolder,
                                loadFlags | UICore::ModelLoadFlags::NoCacheWrite, locationMode);
    }
    ~WatchedDataManager() override
    {
        if (this->GetUICore() == nullptr) {
            return;
        }
        for (DWORD item : {210u, 211u, 222u}) {
            ReleasedValues()[item] = this->GetItemValue(item);
        }
    }
};

inline std::unique_ptr<DataMgr::CDataManagerCommon> MakeTestDataManager(int line)
{
    switch (line) {
    case DataMgr::kProductLineInk: return std::make_unique<WatchedDataManager<DataMgr::CDataManagerInk>>();
    case DataMgr::kProductLineUnivLIJ: return std::make_unique<WatchedDataManager<DataMgr::CDataManagerUnivLIJ>>();
    default: return std::make_unique<WatchedDataManager<DataMgr::CDataManagerPage>>();
    }
}

class ZQDI2Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(driver_.Ready()) << driver_.Error();
        ASSERT_TRUE(driver_.InstallDataManagerModules()) << driver_.Error();
        std::filesystem::copy_file(std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQUSTX.XML",
                                   DriverInstallation::DriverFolder() / "ZQUSTX.XML",
                                   std::filesystem::copy_options::overwrite_existing);
        DevmodeAPI::SetDataManagerMaker(&MakeTestDataManager);
        ReleasedValues().clear();
        SetPrinterLine(DriverLine::Ink, DataMgr::kProductLineInk);
        SetPrinterLine(DriverLine::Page, DataMgr::kProductLinePage);
    }
    void TearDown() override
    {
        for (ZQDI2HANDLE handle : open_) {
            ZQDI2::Close(handle);
        }
        DevmodeAPI::SetDataManagerMaker(nullptr);
    }

    // The product line the printer's device property names.
    void SetPrinterLine(DriverLine line, WORD productLine)
    {
        ASSERT_TRUE(driver_.StoreProductLine(line, productLine)) << driver_.Error();
    }

    // An open handle of the line's printer, closed at the end of the test.
    ZQDI2HANDLE Open(DriverLine line, int32_t mode = ZQDI2_MODE_CURRENT)
    {
        ZQDI2HANDLE handle = nullptr;
        const int32_t opened = ZQDI2::OpenW(DriverInstallation::PrinterName(line), u"", mode, &handle);
        EXPECT_EQ(ZQDI2_OK, opened);
        if (handle != nullptr) {
            open_.push_back(handle);
        }
        return handle;
    }
    void Closed(ZQDI2HANDLE handle) { std::erase(open_, handle); }
    static const DevmodeAPI::ZQDI2Handle& Record(ZQDI2HANDLE handle)
    {
        return *static_cast<const DevmodeAPI::ZQDI2Handle*>(handle);
    }

    // The current value of a list or integer function.
    static uint32_t Value(ZQDI2HANDLE handle, uint32_t functionId)
    {
        ZQDI2DataRecord record{};
        uint32_t size = sizeof record;
        EXPECT_EQ(ZQDI2_OK, ZQDI2::GetData(handle, functionId, &record, &size, 0)) << functionId;
        return record.value.element;
    }
    static int32_t SetValue(ZQDI2HANDLE handle, uint32_t functionId, uint32_t value, uint32_t request = 0)
    {
        ZQDI2DataRecord record{};
        record.valueType = ZQDI2_TYPE_LIST;
        record.count = 1;
        record.size = sizeof record;
        record.value.element = value;
        return ZQDI2::SetData(handle, functionId, &record, sizeof record, request);
    }
    // The offered elements of a list function.
    static std::vector<uint32_t> Offered(ZQDI2HANDLE handle, uint32_t functionId, uint32_t request = 0)
    {
        uint32_t size = 0;
        EXPECT_EQ(ZQDI2_SIZE_RETURNED, ZQDI2::GetRange(handle, functionId, nullptr, &size, request));
        std::vector<uint32_t> words(size / 4);
        auto* record = reinterpret_cast<ZQDI2RangeRecord*>(words.data());
        EXPECT_EQ(ZQDI2_OK, ZQDI2::GetRange(handle, functionId, record, &size, request));
        return std::vector<uint32_t>(words.begin() + 4, words.begin() + 4 + record->count);
    }
    // A DWORD the settings store holds for the driver; nullopt when missing.
    static std::optional<DWORD> StoredDword(const char16_t* valueName)
    {
        AUDF::CAUDFController store;
        const std::u16string library = Utf8ToWide(std::string(ZQ_BUILD_LIB_DIR) + "/libzqaudf.so");
        if (store.Initialize(kAUDFModeLibrary, nullptr, library.c_str()) != S_OK) {
            return std::nullopt;
        }
        DWORD value = 0;
        if (!store.QueryDWORDValue(kAUDFPrinterRoot, kDriverName, nullptr, valueName, &value)) {
            return std::nullopt;
        }
        return value;
    }

    ScopedSystemRoot root_;
    ScopedEnv locale_{"ZQ_LOCALE", "en-US"};
    DriverInstallation driver_{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
    std::vector<ZQDI2HANDLE> open_;
};

} // namespace zq::test
