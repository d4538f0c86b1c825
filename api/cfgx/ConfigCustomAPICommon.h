// One open configuration-API handle: the data manager of its printer, the
// printer's two documents (CfgX and USTX), a private work folder, the
// functions whose default was set through the API and, in administrator
// mode, the values the configuration locks. The product-line classes only
// name their line. Results are the family's codes (api/ZQDriverAPI.h).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/ZQDriverAPI.h"
#include "api/cfgx/CfgXDataManager.h"
#include "api/cfgx/ConfigDocumentOperations.h"
#include "api/cfgx/ConfigHandleContext.h"
#include "api/cfgx/ConfigModelDefaults.h"
#include "api/cfgx/ConfigWorkFolder.h"
#include "platform/WinTypes.h"

namespace CFGXAPI {

class CCfgXUstXDataHandler;

// Which of the two documents a path names.
enum class ConfigDocument { CfgX, UstX };

// How a document's path is resolved.
struct PathRequest {
    ConfigDocument document = ConfigDocument::CfgX;
    LPCWSTR folder = nullptr;   // the path's folder instead of the resolved one
    bool image = false;         // the compiled image instead of the XML
    bool fallback = false;      // the line's fallback file
    LPCWSTR fileName = nullptr; // the file-name part to use
    bool administrator = false; // with the queue's identifier
};

class CConfigCustomAPICommon : public IConfigHandleContext {
public:
    // The handle owns the data manager from here on and closes its printer
    // when it goes.
    explicit CConfigCustomAPICommon(std::unique_ptr<ICfgXDataManager> dataManager);
    ~CConfigCustomAPICommon() override;
    CConfigCustomAPICommon(const CConfigCustomAPICommon&) = delete;
    CConfigCustomAPICommon& operator=(const CConfigCustomAPICommon&) = delete;

    virtual int GetProductLine() const { return 0; }
    int IsAdministratorMode() const { return administrator_ ? 1 : 0; }
    // The folder the caller named at initialisation; null without one.
    LPCWSTR GetConfigurationFolder() const;
    static int IsFixedPaperSource(DWORD flagWord);

    // IConfigHandleContext
    CCfgXUstXDataHandler* GetDataHandler() override { return documents_.get(); }
    bool HasDataManager() override { return dataManager_ != nullptr; }
    UICore::CUICore* GetSettingsModel() override;

    LONG Initialize(LONG mode);
    // Frees the documents and removes the work folder.
    void Release();
    const std::u16string& WorkFolder() const { return workFolder_.Path(); }
    ICfgXDataManager* DataManager() { return dataManager_.get(); }

    CConfigDocumentOperations& Operations() { return operations_; }
    CConfigModelDefaults& Defaults() { return defaults_; }

    // --- defaults, saving and printer data ---
    LONG Save(LPCWSTR folder);
    LONG MergeDeltaCfgXFile(LPCWSTR path);
    LONG GetDefaultDevmode(void* buffer, LONG* size, ICfgXDataManager& second);
    LONG SetDefaultByDevmode(const DEVMODEW* devmode, ICfgXDataManager& second);
    LONG UpdateREGData(LONG mode, const void* record, LONG count, ICfgXDataManager& second);

    // --- shared with the exports ---
    // 0 when the path (shorter than 384 characters) exists as a folder
    // (wantFolder) or a file; else -1 for a folder, -2000 for a file or a
    // null or overlong path.
    static LONG CheckPathExists(LPCWSTR path, bool wantFolder);
    static LONG ResolveConfigurationPath(ICfgXDataManager& dataManager, const PathRequest& request,
                                         std::u16string* path);
    static LONG ResolveConfigurationPathWithFallback(ICfgXDataManager& dataManager, const PathRequest& request,
                                                     std::u16string* path);
    // Deletes the CfgX and USTX files (the names given, else the resolved
    // ones) of the folder, or with no folder the printer's compiled images;
    // only inside the driver's data folder or the given folder.
    // Validates each item through the second data manager's model and writes
    // it into the printer's device-property record (read, or the default one
    // when none is stored); with a model name, stores ZQMDLNAME first.
    static LONG WriteDeviceProperty(ICfgXDataManager& second, const std::map<DWORD, LONG>& items,
                                    const std::u16string* modelName, const BYTE* sourceBlock, LONG sourceCount,
                                    bool flagMark);
    static LONG DeleteBinFiles(ICfgXDataManager& dataManager, LPCWSTR folder, bool image, LPCWSTR cfgxName = nullptr,
                               LPCWSTR ustxName = nullptr);

private:
    LONG CheckReady() const;
    LONG LoadDocuments();
    LONG RecordAdministratorLocks();
    LONG ApplyAdministratorSetup();
    LONG LockFunction(DWORD functionId, LONG value);
    LONG WriteConfiguration(LPCWSTR folder, std::u16string* cfgxName, std::u16string* ustxName);
    LONG ClearWorkFolder();
    LONG StoreConfigurationDifference(ICfgXDataManager& second, const std::u16string& cfgxName);
    LONG ApplyDeviceConfiguration(const BYTE* record, ICfgXDataManager& second, bool unitMark, bool baseMark);
    LONG CopyDefaultsForDevmode(ICfgXDataManager& second, bool resetForNewDefault);
    LONG TakeOverDevmode(const DEVMODEW* devmode, DWORD size, ICfgXDataManager& second);

    struct LockEntry {
        DWORD functionId;
        LONG value;
    };

    std::unique_ptr<CCfgXUstXDataHandler> documents_;
    std::unique_ptr<ICfgXDataManager> dataManager_;
    CConfigWorkFolder workFolder_;
    bool administrator_ = false;
    std::vector<LockEntry> locks_;
    CConfigDocumentOperations operations_;
    CConfigModelDefaults defaults_;
};

} // namespace CFGXAPI
