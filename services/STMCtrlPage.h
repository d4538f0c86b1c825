// Status-monitor control of the page line: the monitor information record
// and the command lines and argument files of its monitor actions.
#pragma once

#include "platform/spooler/Printers.h"
#include "services/STMCtrlManager.h"

#include <memory>
#include <string>

namespace CommuUtil {

class CSTMCtrlPage : public CSTMCtrlManager {
public:
    CSTMCtrlPage();
    ~CSTMCtrlPage() override;

    BOOL LoadMonitorInfo(HANDLE printer);
    BOOL BuildMonitorCommandLine(LPWSTR program, DWORD programChars, LPWSTR arguments, DWORD argumentChars, int action,
                                 HANDLE printer, const DWORD* jobId);
    BOOL LaunchMonitor(int action, DWORD jobId);
    int InfoResult() const { return infoResult_; }

private:
    struct JobFields {
        std::u16string machine;
        std::u16string user;
        std::u16string document;
        std::u16string jobId;
        std::u16string time;
    };
    BOOL CollectJobFields(HANDLE printer, DWORD jobId, JobFields& fields);
    LPCWSTR Entry(int pointerIndex) const;

    std::unique_ptr<BYTE[]> record_;
    int infoResult_ = 0;
};

} // namespace CommuUtil
