// A data manager for the configuration-API tests until the product-line data
// managers exist: the line's own path manager (in the location mode and
// configuration folder asked for) and a settings model loaded through it for
// the printer. It has no DEVMODE converter unless a test gives one, and it
// records the configuration differences it is asked to store instead of
// computing them. The tests register it as the family's factory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "api/cfgx/CfgXDataManager.h"
#include "datamgr/ConvDev.h"
#include "datamgr/ConvProp.h"
#include "services/FilePathManagerInk.h"
#include "services/FilePathManagerPage.h"
#include "settings/ModelInfo.h"
#include "settings/UICore.h"
#include "tests/support/DriverInstallation.h"

namespace zq::test {

struct StoredDifference {
    std::u16string dataValue, infoValue, configPath;
    std::string configText; // the file as it was when the store was asked for
};

// What the data managers made by the factory share with the test.
struct TestDataManagerLog {
    std::vector<int> madeLines;
    std::vector<int> locationModes;
    std::vector<StoredDifference> differences;
    std::vector<int> cfgxLines;
    int storeResult = 1;
    ConvDev::IConvDev* converter = nullptr;
    ConvDev::IConvProp* properties = nullptr;
};

inline TestDataManagerLog& DataManagerLog()
{
    static TestDataManagerLog log;
    return log;
}

class TestCfgXDataManager : public CFGXAPI::ICfgXDataManager {
public:
    explicit TestCfgXDataManager(int line) : line_(line) {}

    static std::unique_ptr<CFGXAPI::ICfgXDataManager> Make(int line)
    {
        DataManagerLog().madeLines.push_back(line);
        return std::make_unique<TestCfgXDataManager>(line);
    }

    int Initialize(HANDLE printer, LPCWSTR, LPCWSTR configurationFolder, DWORD, int locationMode) override
    {
        DataManagerLog().locationModes.push_back(locationMode);
        printer_ = printer;
        if (configurationFolder != nullptr)
            folder_ = configurationFolder;
        std::unique_ptr<FileUtil::CFilePathManager> paths;
        if (line_ == 1 || line_ == 3)
            paths = std::make_unique<FileUtil::CFilePathManagerInk>();
        else
            paths = std::make_unique<FileUtil::CFilePathManagerPage>();
        const std::u16string ini = DriverInstallation::IniPath();
        if (!paths->Initialize(kDriverName, ini.c_str(), configurationFolder, locationMode))
            return 0;
        paths_ = std::move(paths);
        model_ = std::make_unique<UICore::CUICore>();
        if (model_->Initialize(printer, paths_.get(), nullptr, nullptr, 0, u'W',
                               UICore::ModelLoadFlags::NoCacheWrite) != S_OK)
            model_.reset();
        return 1;
    }
    int GetProductLine() const override { return line_; }
    HANDLE GetPrinterHandle() override { return printer_; }
    LPCWSTR GetConfigurationFolder() const override { return folder_.empty() ? nullptr : folder_.c_str(); }
    UICore::CUICore* GetUICore() override { return model_.get(); }
    IFilePath* GetFilePathManager() override { return paths_.get(); }
    ConvDev::IConvDev* GetConvDevWithProperty() override { return DataManagerLog().converter; }
    ConvDev::IConvProp* GetConvProp() override { return DataManagerLog().properties; }
    void SetCfgXProductLine(int line) override { DataManagerLog().cfgxLines.push_back(line); }
    int StoreCfgXDiff(LPCWSTR dataValue, LPCWSTR infoValue, LPCWSTR configPath) override
    {
        DataManagerLog().differences.push_back(
            {dataValue, infoValue, configPath, ReadFileBytes(HostPathOf(configPath))});
        return DataManagerLog().storeResult;
    }

private:
    int line_;
    HANDLE printer_ = nullptr;
    std::u16string folder_;
    std::unique_ptr<FileUtil::CFilePathManager> paths_;
    std::unique_ptr<UICore::CUICore> model_;
};

// Registers the test data managers for the life of a test.
class ScopedTestDataManagers {
public:
    ScopedTestDataManagers()
    {
        DataManagerLog() = TestDataManagerLog();
        CFGXAPI::SetCfgXDataManagerFactory(&TestCfgXDataManager::Make);
    }
    ~ScopedTestDataManagers()
    {
        CFGXAPI::SetCfgXDataManagerFactory(nullptr);
        DataManagerLog() = TestDataManagerLog();
    }
};

} // namespace zq::test
