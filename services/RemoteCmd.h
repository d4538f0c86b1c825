// Setting and maintenance jobs of the ink printers, and the query of one
// printer setting through the status monitor's communication library.
#pragma once

#include "platform/WinTypes.h"

namespace CommuUtil {

inline constexpr DWORD kRemoteCmdBytes = 260;

// Commands 0-3 change or query one setting; 4 and 5 are maintenance jobs.
enum RemoteCommandId : DWORD {
    kRemoteCmdOffTimer = 0,
    kRemoteCmdSleepTime = 1,
    kRemoteCmdPowerOn = 2,
    kRemoteCmdDirectOff = 3,
    kRemoteCmdCleaning = 4,
    kRemoteCmdNozzleCheck = 5,
};

class CRemoteCmd {
public:
    explicit CRemoteCmd(DWORD command);
    virtual ~CRemoteCmd();

    BOOL SendMaintenanceCommand(HANDLE printer);
    BOOL SetValue(DWORD value);
    BOOL SendSettingJob(HANDLE printer);
    BOOL QueryValue(LPCWSTR printerName, LPCWSTR libraryPath, DWORD* value);
    BOOL ParseValueReply(const BYTE* text, DWORD length, DWORD* value, BOOL remote);

    const BYTE* SettingBytes() const { return setting_; }
    const BYTE* QueryBytes() const { return query_; }

private:
    DWORD valid_ = 0;
    DWORD command_ = 0;
    BYTE setting_[kRemoteCmdBytes] = {};
    BYTE query_[kRemoteCmdBytes] = {};
};

} // namespace CommuUtil
