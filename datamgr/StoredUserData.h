// The per-user records of a printer as the data manager saves and loads
// them: the confidential-job entries (user name, job name, password and how
// each is filled) and the job user identity for printing through the
// print-management server. They work silently: a missing prerequisite,
// record or key ends the step quietly, and a load resets the affected
// functions to their model defaults when its record is missing.
//
// The writers run in the caller's own user context (the property sheets and
// dialogs run in the user's process); the loader of the job user records and
// the deletion of the user's key impersonate the user of the active console
// session, since the printer and document events call them from the spooler.
#pragma once

#include "datamgr/StoredUserDataHost.h"
#include "datamgr/UserRecords.h"
#include "platform/WinTypes.h"

namespace DataMgr {

// Callers of SaveUserAuthData.
inline constexpr int kSaveAfterDocumentSheet = 2;
inline constexpr int kSaveAfterDeviceSheet = 3;
inline constexpr int kSaveFromAuthenticationDialog = 4;
inline constexpr int kSaveAtInstallation = 5;

// The reason ReconcileJobTypeAfterLoad acts on.
inline constexpr int kReconcileAfterLoad = 1;

class CStoredUserData {
public:
    explicit CStoredUserData(IStoredUserDataHost& host) : host_(host) {}

    void SaveConfidentialJobData();
    void SaveUserAuthData(int kind);
    void LoadStoredUserData();
    void LoadConfidentialJobData();
    void LoadUserAuthData();
    void ApplyUserAuthRecord(const SUserRecord& record);
    void ReconcileJobTypeAfterLoad(int reason);

private:
    // The summary's PrinterCapsCommon2 has the bit; false without a summary.
    bool SummaryAllows(DWORD bit);
    bool WriteUserAuthToPrinter(const SUserRecord& record);
    void WriteUserAuthToUserKey(const SUserRecord& record, int kind);
    void ResetFunctions(std::initializer_list<DWORD> ids);
    bool Element(DWORD functionId, int defaults, DWORD* eid);
    void SetElement(DWORD functionId, DWORD eid);
    void SetText(DWORD functionId, std::u16string text, std::size_t mostChars);
    std::u16string Text(DWORD functionId, int defaults);
    SUserRecord ConfidentialJobRecord(int defaults);

    IStoredUserDataHost& host_;
    UICore::CUICore* engine_ = nullptr;
};

// Deletes the user's key of a printer with everything below it, as the user
// of the active console session; nothing unless the key path names the
// driver whole.
void DeletePerUserPrinterKey(HANDLE printer, const PRINTER_INFO_2W* info);

} // namespace DataMgr
