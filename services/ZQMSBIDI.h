// A printer's IEEE 1284 device ID, read from its two caches (printer data and
// the settings store), and the capability tokens of its FID field.
// Live queries of the printer itself are not built yet: mode 1 answers 0
// when both caches are empty, as mode 0 does.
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

private:
    BOOL ReadPrinterDataCache(HANDLE printer, LPWSTR buffer, DWORD length);
    BOOL ReadStoreCache(HANDLE printer, LPWSTR buffer, DWORD length);
    void Remember(LPCWSTR text, DWORD length);

    DWORD comInitialised_ = 0;
    DWORD initialised_ = 0;
    HANDLE printer_ = nullptr;
    IAUDFCtrl* store_ = nullptr;
    DWORD deviceIdChars_ = kDeviceIdChars;
    DWORD driverNameChars_ = kDeviceIdChars;
    DWORD printerNameChars_ = kDeviceIdChars;
    std::unique_ptr<WCHAR[]> deviceId_;
    std::unique_ptr<WCHAR[]> driverName_;
    std::unique_ptr<WCHAR[]> printerName_;
};

} // namespace CommuUtil
