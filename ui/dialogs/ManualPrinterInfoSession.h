// What the manual printer-information controls share for one click: the
// printer's data manager and settings engine, the binding of the
// device-operation core module (released on every way out), the printer's
// device-property record and model name, and the reset of the queue's stored
// configuration and cached files after the model or category changed.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "services/ExtModuleAPI.h"

class IFilePath;

namespace DataMgr {
class CDataManagerCommon;
}
namespace UICore {
class CUICore;
}

namespace UIProc {

class CComCtrl;

// The queue's own copies of the driver's files (the compiled model, the
// lines' models, the compiled and the copied style template) that a change of
// model or category deletes, as Windows paths inside the driver's data
// folder; none when that folder cannot be told.
std::vector<std::u16string> QueueCachePaths(IFilePath& paths, HANDLE printer);

class CManualPrinterInfoSession {
public:
    explicit CManualPrinterInfoSession(CComCtrl& control);
    ~CManualPrinterInfoSession();
    CManualPrinterInfoSession(const CManualPrinterInfoSession&) = delete;
    CManualPrinterInfoSession& operator=(const CManualPrinterInfoSession&) = delete;

    // Null without a data manager of the printer (a control outside a
    // printer's package).
    DataMgr::CDataManagerCommon* DataManager() const { return dataManager_; }
    HANDLE Printer() const;
    // Fetched anew at each call: a product-line switch replaces the engine.
    UICore::CUICore* Engine() const;

    // Binds the core module named by the driver INI file for the printer.
    bool Bind();
    const SExtModuleAPI& Module() const { return module_.Api(); }
    // The print-job question before a change: false when the user keeps the
    // waiting jobs (nothing may change then); waiting jobs are deleted
    // otherwise.
    bool ConfirmPrintJobs();
    // The question before a change that returns the user's own printing
    // preferences to the new defaults: false when the user cancels it (nothing
    // may change then); true at once for a user who keeps none.
    bool ConfirmPreferencesReset();
    // The change was asked about and confirmed: the question already told
    // the user what the change does, so no second box follows it.
    bool ChangeWasConfirmed() const { return changeConfirmed_; }
    // The module told the configuration of 155, 156 and 158, and what it
    // answers for 160 (and 161 when asked) set in the engine.
    void TellConfiguration(bool ask161);

    // The current element (list) or value (integer) of a function.
    bool Read(DWORD fid, DWORD* value) const;
    DWORD ReadOr(DWORD fid, DWORD fallback) const;
    bool Set(DWORD fid, DWORD value) const;

    // The readable values of the functions the device-property record
    // carries: equal before and after means the dialog changed nothing.
    std::map<DWORD, DWORD> RecordValues() const;
    // Rewrites ZQDeviceProperty from the engine's values (overrides win),
    // starting from the stored record or, when that is missing or invalid,
    // the default one. False when no record could be made or written.
    bool WritePropertyRecord(const std::map<DWORD, DWORD>& overrides, bool with169);
    // One item of the stored record changed; nothing without a stored record.
    bool UpdatePropertyItem(DWORD fid, DWORD value);
    bool WriteModelName(const std::u16string& name, DWORD bytes);
    // ZQCFGXFileInfo and ZQUSTXFileInfo 0, their data deleted.
    void ResetQueueConfiguration();
    // The queue's cached copies deleted: only for a well-formed ZQPQGUID and
    // only inside the driver's cache folder.
    void DeleteQueueCaches();
    // The printer's stored default DEVMODE and configuration difference after
    // a change; with forUser the calling user's printing preferences are
    // returned to those defaults too.
    void StoreNewDefaults(bool forUser);

private:
    CComCtrl& control_;
    DataMgr::CDataManagerCommon* dataManager_ = nullptr;
    CExtModuleBinding module_;
    bool changeConfirmed_ = false;
};

} // namespace UIProc
