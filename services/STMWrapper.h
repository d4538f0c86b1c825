// The data manager's access to the status cache of one printer: the values
// the outside status monitor keeps in the settings store under the printer's
// key, and the request flag this module shares with it.
#pragma once

#include "platform/WinTypes.h"
#include "services/AUDFCtrl.h"
#include "services/ExtModuleCtrl.h"
#include "services/FilePath.h"
#include "services/STMStatus.h"

namespace CommuUtil {

inline constexpr WCHAR kStatusReplyValue[] = u"KX_STATUS";
inline constexpr WCHAR kStatusTimeValue[] = u"KX_TIME";
inline constexpr WCHAR kStatusFlagValue[] = u"KX_FLAG";

// KX_FLAG contents.
inline constexpr DWORD kStatusFlagRequested = 0;
inline constexpr DWORD kStatusFlagNoMonitor = 1;
inline constexpr DWORD kStatusFlagReplyReady = 2;

// Kinds of WriteStatusFlag.
inline constexpr int kWriteFlagReplyReady = 2;
inline constexpr int kWriteFlagNoMonitor = 3;

// Answers of ReadStatusState.
inline constexpr int kStatusStateRequested = 1;
inline constexpr int kStatusStateReplyReady = 2;
inline constexpr int kStatusStateUnavailable = 3;

// Bit of ReadStatusReply's flags that asks for the cached reply.
inline constexpr DWORD kReadCachedReply = 0x1;

inline constexpr DWORD kWrapperPrinterNameChars = 1024;
inline constexpr DWORD kWrapperDriverNameChars = 260;
inline constexpr DWORD kWrapperLibraryPathChars = 384;
inline constexpr FileUtil::FilePathId kMonitorInfoLibraryPathId = 11;

// True when a reply fetched at `fetched` (local time) may still be used at
// `now`: same day, and at most two minutes old across at most one hour change.
// A fetch time in the future counts as stale.
bool IsStatusTimeFresh(const SYSTEMTIME& fetched, const SYSTEMTIME& now);

class CSTMWrapper {
public:
    CSTMWrapper();
    virtual ~CSTMWrapper();
    CSTMWrapper(const CSTMWrapper&) = delete;
    CSTMWrapper& operator=(const CSTMWrapper&) = delete;

    virtual BOOL ReadStatusReply(CSTMStatus* status, DWORD flags);
    virtual BOOL IsMonitorAvailable();
    virtual void Idle();
    virtual BOOL WriteStatusFlag(int kind);
    virtual int ReadStatusState();

    BOOL Initialize(LPCWSTR printerName, LPCWSTR driverName, IFilePath* paths, IExtModuleCtrl* launcher,
                    IAUDFCtrl* store);

    LPCWSTR LibraryPath() const { return libraryPath_; }

private:
    BOOL QueryCached(LPCWSTR valueName, LPBYTE buffer, LPDWORD size);

    IAUDFCtrl* store_ = nullptr;
    WCHAR printerName_[kWrapperPrinterNameChars] = {};
    WCHAR driverName_[kWrapperDriverNameChars] = {};
    WCHAR libraryPath_[kWrapperLibraryPathChars] = {};
    IExtModuleCtrl* launcher_ = nullptr;
};

} // namespace CommuUtil
