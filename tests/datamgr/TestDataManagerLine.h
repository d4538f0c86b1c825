// A data manager of the ink or page line for tests, benchmarks and fuzzing
// until the product-line data managers exist: it supplies the line's
// factories as the line classes do (the line's path manager sharing the data
// manager's language manager, launcher, stamp binding, summaries and a test
// line converter with the line's stamp converter), counts what it made and
// can fail a printer-data write on purpose.
#pragma once

#include <memory>

#include "datamgr/CoreStampInk.h"
#include "datamgr/CoreStampPage.h"
#include "datamgr/DataManagerCommon.h"
#include "datamgr/LogPrinterInk.h"
#include "datamgr/LogPrinterPage.h"
#include "datamgr/UIInfoInk.h"
#include "datamgr/UIInfoPage.h"
#include "services/AUDFController.h"
#include "services/ExtModuleCtrlInk.h"
#include "services/ExtModuleCtrlPage.h"
#include "services/FilePathManagerInk.h"
#include "services/FilePathManagerPage.h"
#include "tests/datamgr/TestConvDevLine.h"
#include "tests/support/DriverInstallation.h"
#include "uires/UIResource.h"

namespace zq::test {

class TestDataManagerLine : public DataMgr::CDataManagerCommon {
public:
    explicit TestDataManagerLine(DriverLine line) : line_(line)
    {
        SetProductLine(IsInk() ? DataMgr::kProductLineInk : DataMgr::kProductLinePage);
    }

    struct Counts {
        int paths = 0, extModule = 0, coreStamp = 0, logPrinter = 0, uiInfo = 0, uiResource = 0, lightUIResource = 0,
            convDev = 0;
    };
    Counts counts;
    // The path manager makes a language manager of its own instead of taking
    // the data manager's.
    bool pathsWithOwnLanguageManager = false;
    // The printer-data write (counted from 1) that fails; 0 none.
    int failingWrite = 0;
    int writes = 0;
    // The built-in settings store instead of the store library of path id 9
    // (for programs that have no library installed).
    bool builtInStore = false;

    using DataMgr::CDataManagerCommon::Held;
    using DataMgr::CDataManagerCommon::SHeld;

    std::unique_ptr<IFilePath> CreateFilePathManagerFor(LPCWSTR driverName, LPCWSTR dataFile,
                                                        ZQLMW::CZQMLManager* languageManager, LPCWSTR componentFolder,
                                                        int locationMode) override
    {
        if (dataFile == nullptr) {
            return nullptr;
        }
        std::unique_ptr<FileUtil::CFilePathManager> paths;
        if (IsInk()) {
            paths = std::make_unique<FileUtil::CFilePathManagerInk>();
        } else {
            paths = std::make_unique<FileUtil::CFilePathManagerPage>();
        }
        const int bound = languageManager != nullptr
                              ? paths->InitializeWithMLManager(languageManager, dataFile, componentFolder, locationMode)
                              : paths->Initialize(driverName, dataFile, componentFolder, locationMode);
        return bound != 0 ? std::move(paths) : nullptr;
    }
    std::unique_ptr<IFilePath> CreateFilePathManager() override
    {
        ++counts.paths;
        const PRINTER_INFO_2W* printer = GetPrinterInfo2();
        const DRIVER_INFO_2W* driver = GetDriverInfo2();
        const bool informed = printer != nullptr && driver != nullptr;
        LPCWSTR dataFile = informed ? driver->pDataFile : (DataFilePath().empty() ? nullptr : DataFilePath().c_str());
        ZQLMW::CZQMLManager* language = pathsWithOwnLanguageManager ? nullptr : GetMLManager();
        return CreateFilePathManagerFor(informed ? printer->pDriverName : nullptr, dataFile, language,
                                        ComponentFolder(), LocationMode());
    }
    std::unique_ptr<IAUDFCtrl> CreateAUDFController() override
    {
        if (!builtInStore) {
            return DataMgr::CDataManagerCommon::CreateAUDFController();
        }
        auto store = std::make_unique<AUDF::CAUDFController>();
        return store->Initialize(kAUDFModeBuiltIn, GetPrinterHandle(), nullptr) == S_OK ? std::move(store) : nullptr;
    }
    std::unique_ptr<CommuUtil::CExtModuleCtrl> CreateExtModuleCtrl() override
    {
        ++counts.extModule;
        return CreateExtModuleCtrlFor(GetPrinterHandle());
    }
    std::unique_ptr<CommuUtil::CExtModuleCtrl> CreateExtModuleCtrlFor(HANDLE printer) override
    {
        const DriverLine line = line_;
        auto maker = [line]() -> std::unique_ptr<DataMgr::IDataManagerAccess> {
            return std::make_unique<TestDataManagerLine>(line);
        };
        if (IsInk()) {
            auto launcher = std::make_unique<CommuUtil::CExtModuleCtrlInk>(maker);
            return launcher->Open(printer, CommuUtil::kExtNoJob) ? std::move(launcher) : nullptr;
        }
        auto launcher = std::make_unique<CommuUtil::CExtModuleCtrlPage>(maker);
        return launcher->Open(printer, CommuUtil::kExtNoJob) ? std::move(launcher) : nullptr;
    }
    std::unique_ptr<ConvDev::CCoreStampCommon> CreateCoreStamp() override
    {
        ++counts.coreStamp;
        if (IsInk()) {
            return std::make_unique<ConvDev::CCoreStampInk>(0);
        }
        return std::make_unique<ConvDev::CCoreStampPage>(0);
    }
    std::unique_ptr<DataMgr::CLogPrinterCommon> CreateLogPrinter() override
    {
        ++counts.logPrinter;
        return MakeLoaded<DataMgr::CLogPrinterCommon, DataMgr::CLogPrinterInk, DataMgr::CLogPrinterPage>();
    }
    std::unique_ptr<DataMgr::CUIInfoCommon> CreateUIInfo() override
    {
        ++counts.uiInfo;
        return MakeLoaded<DataMgr::CUIInfoCommon, DataMgr::CUIInfoInk, DataMgr::CUIInfoPage>();
    }
    std::unique_ptr<IUIResource> CreateUIResource() override
    {
        ++counts.uiResource;
        return DataMgr::CDataManagerCommon::CreateUIResource();
    }
    std::unique_ptr<IUIResource> CreateLightUIResource() override
    {
        ++counts.lightUIResource;
        return DataMgr::CDataManagerCommon::CreateLightUIResource();
    }
    std::unique_ptr<ConvDev::CConvDevCommon> CreateConvDev() override
    {
        ++counts.convDev;
        return std::make_unique<TestConvDevLine>(IsInk() ? ConvDev::ProductLine::Ink : ConvDev::ProductLine::Page);
    }

protected:
    DWORD WritePrinterData(LPCWSTR valueName, DWORD type, const BYTE* data, DWORD size) override
    {
        if (++writes == failingWrite) {
            return ERROR_ACCESS_DENIED;
        }
        return DataMgr::CDataManagerCommon::WritePrinterData(valueName, type, data, size);
    }

private:
    bool IsInk() const { return line_ == DriverLine::Ink; }

    // A summary of the line bound to the engine; answered even when its load
    // failed, as the line classes do.
    template <typename Common, typename Ink, typename Page>
    std::unique_ptr<Common> MakeLoaded()
    {
        UICore::CUICore* engine = GetUICore();
        if (engine == nullptr) {
            return nullptr;
        }
        std::unique_ptr<Common> made;
        if (IsInk()) {
            made = std::make_unique<Ink>();
        } else {
            made = std::make_unique<Page>();
        }
        made->BindAndLoad(engine);
        return made;
    }

    DriverLine line_;
};

} // namespace zq::test
