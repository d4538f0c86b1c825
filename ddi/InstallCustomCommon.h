// Merges the driver package's delta configuration file into the
// configuration of one product line when a queue is installed, stamps the
// merged configuration with the delta's custom version and saves it beside
// the line's configuration file. Works through a configuration-API object
// and its data manager, both borrowed for the line.
#pragma once

#include <memory>

#include "platform/WinTypes.h"

namespace CFGXAPI {
class CConfigCustomAPICommon;
class ICfgXDataManager;
} // namespace CFGXAPI

namespace DDI {

class CInstallCustomCommon {
public:
    CInstallCustomCommon() = default;
    virtual ~CInstallCustomCommon();
    CInstallCustomCommon(const CInstallCustomCommon&) = delete;
    CInstallCustomCommon& operator=(const CInstallCustomCommon&) = delete;

    // Binds the data manager to the printer and the API object to the line's
    // configuration, and finds where the delta, the target and the saved
    // configuration live. 1 when all of that worked, else 0.
    virtual int Initialize(HANDLE printer, CFGXAPI::ICfgXDataManager* dataManager,
                           CFGXAPI::CConfigCustomAPICommon* api);
    // 1 when the delta was merged and saved, or when there is nothing to do
    // (no delta file, or an older one with onlyWhenNewer); 0 when a step
    // failed. With usePerQueueFile the target is the installer's data-folder
    // configuration, read in administrator mode.
    virtual int ApplyDeltaCfgX(int onlyWhenNewer, int usePerQueueFile);

    // 1 once a delta merge of any line was saved.
    int Applied() const { return applied_; }

    // The custom version that stamps a merge: the digits above the ten
    // millions kept, the delta's version (1 for 0) in the three digits below
    // them, the four lowest digits 0.
    static DWORD NextCustomVersion(DWORD oldVersion, DWORD deltaVersion);
    // The version of the last delta merged into a configuration.
    static DWORD EmbeddedDeltaVersion(DWORD customVersion);

protected:
    // Set by the product-line holder once every line object exists.
    void SetReady(bool ready) { ready_ = ready; }

private:
    bool AllocateBuffers();
    void ResolvePaths();
    bool ChooseFoundFolder();
    bool ChooseTarget(int usePerQueueFile, WCHAR* target);
    int MergeAndSave(DWORD deltaVersion);

    HANDLE printer_ = nullptr;
    CFGXAPI::ICfgXDataManager* dataManager_ = nullptr;
    CFGXAPI::CConfigCustomAPICommon* api_ = nullptr;
    std::unique_ptr<WCHAR[]> deltaPath_;
    std::unique_ptr<WCHAR[]> configPath_;
    std::unique_ptr<WCHAR[]> fallbackPath_;
    std::unique_ptr<WCHAR[]> foundFolder_;
    std::unique_ptr<WCHAR[]> saveFolder_;
    std::unique_ptr<WCHAR[]> dataFile_;
    int foundFirst_ = 0;
    int applied_ = 0;
    bool ready_ = false;
};

} // namespace DDI
