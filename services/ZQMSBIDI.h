// A printer's IEEE 1284 device ID, read from its two caches (printer data and
// the settings store) or, in mode 1 when both are empty, from the printer
// itself through the spooler's bidirectional interfaces and then through the
// status monitor's communication library; and the capability tokens of its
// FID field.
#pragma once

#include "platform/WinTypes.h"
#include "services/AUDFCtrl.h"

#include <memory>

namespace CommuUtil {

inline constexpr DWORD kDeviceIdChars = 260;
inline constexpr WCHAR kDeviceIdValue[] = u"ZQ_DEVSTR";
inline constexpr WCHAR kDirectPrintToken[] = u"DP";
inline constexpr DWORD kDeviceIdCachesOnly = 0;
inline constexpr DWORD kDeviceIdLiveQuery = 1;

class CZQMSBIDI {
public:
    CZQMSBIDI();
    virtual ~CZQMSBIDI();
    CZQMSBIDI(const CZQMSBIDI&) = delete;
    CZQMSBIDI& operator=(const CZQMSBIDI&) = delete;

    BOOL Initialize(HANDLE printer, LPCWSTR driverName, LPCWSTR printerName, IAUDFCtrl* store);
    BOOL GetDeviceID(HANDLE printer, LPWSTR buffer, LPDWORD length, DWORD mode);
    BOOL HasDeviceFeature(DWORD mode);
    BOOL HasFidToken(LPCWSTR token);
    BOOL QueryDeviceIdByBidi(LPWSTR buffer, DWORD length);
    BOOL QueryDeviceIdByMonitor(LPWSTR buffer, DWORD length);

private:
    BOOL ReadPrinterDataCache(HANDLE printer, LPWSTR buffer, DWORD length);
    BOOL ReadStoreCache(HANDLE printer, LPWSTR buffer, DWORD length);
    void Remember(LPCWSTR text, DWORD length);
    BOOL QueryLive(HANDLE printer, LPWSTR buffer, DWORD length);
    void StoreCaches(HANDLE printer, LPCWSTR buffer, DWORD length);

    DWORD comInitialised_ = 0;
    DWORD initialised_ = 0;
    HANDLE printer_ = nullptr;
    IAUDFCtrl* store_ = nullptr;
    // Each buffer holds kDeviceIdChars characters.
    std::unique_ptr<WCHAR[]> deviceId_;
    std::unique_ptr<WCHAR[]> driverName_;
    std::unique_ptr<WCHAR[]> printerName_;
};

} // namespace CommuUtil
