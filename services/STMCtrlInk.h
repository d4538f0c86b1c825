// Status-monitor control of the ink line: the monitor information record,
// the command lines and argument files of the monitor actions, and the
// monitor's on/off switch in printer data.
#pragma once

#include "platform/spooler/Printers.h"
#include "services/STMCtrlManager.h"

#include <memory>

namespace CommuUtil {

inline constexpr DWORD kStmMonitorInfoMinBytes = sizeof(void*) == 8 ? 68 : 36;
inline constexpr DWORD kStmArgumentChars = 384;
// The kind of monitor information record the ink line asks for.
inline constexpr int kInkMonitorInfoKind = 3;
// The monitor action whose "program" is the monitor's communication library.
inline constexpr int kActionCommLibrary = 6;

class CSTMCtrlInk : public CSTMCtrlManager {
public:
    CSTMCtrlInk();
    ~CSTMCtrlInk() override;

    BOOL LoadMonitorInfo(HANDLE printer, int kind);
    int GetMonitorKind() const;
    // The information library's own answer to the last query (-2: the
    // printer has no status monitor to ask).
    int GetInfoResult() const { return infoResult_; }
    // Copies a record as the information library hands it out (its pointers
    // refer to `block`) and stores `result` as the information result.
    BOOL AdoptMonitorInfo(const BYTE* block, DWORD size, int result);

    BOOL BuildMonitorCommandLine(LPWSTR program, DWORD programChars, LPWSTR arguments, DWORD argumentChars, int action,
                                 HANDLE printer, const JOB_INFO_2W* job);
    BOOL LaunchMonitor(int action, HANDLE printer, const JOB_INFO_2W* job, BOOL shown);
    BOOL GetJobSubmitStamp(HANDLE printer, DWORD jobId, DWORD* stamp);

    BOOL GetSTMSetting(HANDLE printer, DWORD* value);
    BOOL GetDefaultSTMSetting(HANDLE printer, DWORD* value);
    BOOL SetSTMSetting(HANDLE printer, DWORD value);
    BOOL SetDefaultSTMSetting(HANDLE printer, DWORD value);
    BOOL ReadRegistrySTMSetting(HANDLE printer, DWORD* value);
    void ResolveSTMSetting(HANDLE printer, DWORD* flags, DWORD* value, const DWORD* defaultValue);
    BOOL GetPrinterUsage(HANDLE printer, LPCWSTR printerName, DWORD* usage);

private:
    bool EnsureInitialized(HANDLE printer);
    LPCWSTR Entry(int pointerIndex) const;
    DWORD Variant() const;

    int infoResult_ = 0;
    int monitorKind_ = 0;
    std::unique_ptr<BYTE[]> record_;
};

} // namespace CommuUtil
