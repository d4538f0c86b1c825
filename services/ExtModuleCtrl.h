// The helper-program launcher of one printer. Users see the interface; the
// base class decides from the printer's model data, the job's DEVMODE, a store
// switch and the Windows version whether a companion program may start, builds
// its command line and starts it. The status-cache wrapper only asks whether a
// usable status monitor exists.
#pragma once

#include "platform/WinTypes.h"
#include "platform/spooler/Printers.h"
#include "services/DataManagerAccess.h"

#include <functional>
#include <memory>

// Query code that answers 0 when the printer has a usable status monitor (or
// when the launcher does not check for one).
inline constexpr int kExtQueryStatusMonitor = 20;

class IExtModuleCtrl {
public:
    virtual ~IExtModuleCtrl() = default;
    virtual INT Query(int code) = 0;
    virtual INT Run(int type) = 0;
};

namespace CommuUtil {

// Program types of CExtModuleCtrl::Launch.
inline constexpr int kExtProgramPreview = 1;
inline constexpr int kExtProgramStatusJob = 2;
inline constexpr int kExtProgramArranger = 3;
inline constexpr int kExtProgramDeviceOp = 4;
inline constexpr int kExtProgramDeviceOpNoDialog = 5;
inline constexpr int kExtProgramArrangerAlways = 6;

inline constexpr INT kExtNoJob = -1;
inline constexpr DWORD kExtDefaultLanguage = 1033;
inline constexpr DWORD kExtLaunchBufferChars = 384;
inline constexpr DWORD kExtCommandLineChars = 385;
inline constexpr WCHAR kPreviewOffValue[] = u"PRINTPREVIEWOFF";

// Makes a new, uninitialised data manager of a launcher's product line.
using DataManagerMaker = std::function<std::unique_ptr<DataMgr::IDataManagerAccess>()>;

class CExtModuleCtrl : public IExtModuleCtrl {
public:
    CExtModuleCtrl();
    ~CExtModuleCtrl() override;
    CExtModuleCtrl(const CExtModuleCtrl&) = delete;
    CExtModuleCtrl& operator=(const CExtModuleCtrl&) = delete;

    BOOL Initialize(HANDLE printer, INT jobId);
    BOOL Launch(int type);
    // Starts `program` (an absolute path) with a blank and `command` as its
    // command line; neither handle is kept and the process is not waited for.
    static BOOL StartProgram(LPCWSTR program, LPCWSTR command, WORD show);
    static BOOL IsOldWindowsNT();

    // What Initialize read, for the product lines and for tests.
    BOOL IsInitialized() const { return initialised_ != 0; }
    DWORD PreviewAllowed() const { return previewAllowed_; }
    DWORD PreviewSwitch() const { return previewSwitch_; }
    DWORD JobArrangerSwitch() const { return jobArranger_; }
    DWORD LanguageId() const { return languageId_; }
    DWORD InkDevmode() const { return inkDevmode_; }

protected:
    void ClearInitialized() { initialised_ = 0; }
    // The data manager the launcher owns, replacing a previous one.
    void AdoptDataManager(std::unique_ptr<DataMgr::IDataManagerAccess> dataManager);
    void LendDataManager(DataMgr::IDataManagerAccess* dataManager);
    // Replaces the own data manager by a new one and initialises the launcher on it.
    BOOL OpenWithOwnDataManager(HANDLE printer, INT jobId, const DataManagerMaker& makeDataManager);
    DataMgr::IDataManagerAccess* DataManager() const { return dataManager_; }
    HANDLE Printer() const { return printer_; }
    const JOB_INFO_2W* Job() const { return job_.get(); }
    // The launch flags of the logical-printer summary; false without one.
    bool LaunchFlags(DWORD* flags) const;
    // Reads a private item of the job's DEVMODE when its layout is current.
    bool ReadJobDevmodeItem(DWORD item, DWORD* value) const;
    // The spooler's record of the job (GetJobInfo2). Virtual so that a record
    // carrying the job's DEVMODE can be supplied where a spooler keeps none.
    virtual HRESULT ReadJobRecord(HANDLE printer, DWORD jobId, JOB_INFO_2W** record);

private:
    struct JobDeleter {
        void operator()(JOB_INFO_2W* job) const;
    };

    bool ReadJobSwitches();
    // The job's DEVMODE when it has the current layout, else null.
    const DEVMODEW* CurrentJobDevmode() const;
    bool LaunchRuleAllows(DWORD flags, DWORD bit) const;
    BOOL LaunchPreview(DWORD flags);
    BOOL LaunchArranger(int type, DWORD flags);
    BOOL LaunchDeviceOperation(int type);
    bool GetPath(int id, LPWSTR buffer) const;

    DWORD initialised_ = 0;
    DWORD previewAllowed_ = 0;
    HANDLE printer_ = nullptr;
    INT jobId_ = kExtNoJob;
    DWORD languageId_ = kExtDefaultLanguage;
    DWORD previewSwitch_ = 0;
    DWORD jobArranger_ = 0;
    DWORD callerDataManager_ = 0;
    DWORD inkDevmode_ = 0;
    std::unique_ptr<DataMgr::IDataManagerAccess> ownDataManager_;
    DataMgr::IDataManagerAccess* dataManager_ = nullptr;
    IAUDFCtrl* store_ = nullptr;
    IFilePath* paths_ = nullptr;
    DataMgr::IDevmodeItemReader* convDev_ = nullptr;
    std::unique_ptr<JOB_INFO_2W, JobDeleter> job_;
    const PRINTER_INFO_2W* printerInfo_ = nullptr;
    const DRIVER_INFO_2W* driverInfo_ = nullptr;
};

} // namespace CommuUtil
