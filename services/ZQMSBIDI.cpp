#include "services/ZQMSBIDI.h"

#include "platform/Com.h"
#include "platform/Printers.h"
#include "platform/WideString.h"
#include "platform/WinError.h"

#include <algorithm>
#include <new>
#include <string>
#include <string_view>

namespace CommuUtil {

namespace {

constexpr std::u16string_view kFidKey = u"FID:";
constexpr WCHAR kFieldEnd = u';';
constexpr WCHAR kPresentMark = u'N';
constexpr WCHAR kTokenSeparator = u',';

std::unique_ptr<WCHAR[]> NewTextBuffer(DWORD chars) { return std::unique_ptr<WCHAR[]>(new (std::nothrow) WCHAR[chars]()); }

// Copies at most capacity - 1 characters and terminates.
void CopyBounded(LPWSTR destination, DWORD capacity, LPCWSTR source)
{
    if (capacity != 0)
        lstrcpynW(destination, source, static_cast<int>(capacity));
}

} // namespace

CZQMSBIDI::CZQMSBIDI() = default;

CZQMSBIDI::~CZQMSBIDI()
{
    if (comInitialised_)
        CoUninitialize();
    comInitialised_ = 0;
    initialised_ = 0;
}

BOOL CZQMSBIDI::Initialize(HANDLE printer, LPCWSTR driverName, LPCWSTR printerName, IAUDFCtrl* store)
{
    try {
        if (printer == nullptr || driverName == nullptr || printerName == nullptr || store == nullptr)
            return FALSE;
        const HRESULT hr = CoInitialize(nullptr);
        if (FAILED(hr) && hr != RPC_E_CHANGED_MODE)
            return FALSE;
        if (SUCCEEDED(hr))
            comInitialised_ = 1;
        printer_ = printer;
        store_ = store;
        deviceId_ = NewTextBuffer(deviceIdChars_);
        driverName_ = NewTextBuffer(driverNameChars_);
        printerName_ = NewTextBuffer(printerNameChars_);
        // Without its buffers the object answers every query with 0.
        if (!deviceId_ || !driverName_ || !printerName_)
            return TRUE;
        CopyBounded(driverName_.get(), driverNameChars_, driverName);
        CopyBounded(printerName_.get(), printerNameChars_, printerName);
        initialised_ = 1;
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

void CZQMSBIDI::Remember(LPCWSTR text, DWORD length)
{
    if (length != 0 && initialised_ && length <= deviceIdChars_)
        CopyBounded(deviceId_.get(), deviceIdChars_, text);
}

BOOL CZQMSBIDI::ReadPrinterDataCache(HANDLE printer, LPWSTR buffer, DWORD length)
{
    // One character beyond the 520 bytes asked for keeps the text terminated.
    WCHAR cached[kDeviceIdChars + 1] = {};
    DWORD type = 0;
    DWORD needed = 0;
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(kDeviceIdValue), &type, reinterpret_cast<LPBYTE>(cached),
                        kDeviceIdChars * sizeof(WCHAR), &needed) != ERROR_SUCCESS)
        return FALSE;
    CopyBounded(buffer, length, cached);
    Remember(buffer, length);
    return TRUE;
}

BOOL CZQMSBIDI::ReadStoreCache(HANDLE printer, LPWSTR buffer, DWORD length)
{
    if (store_ == nullptr || !initialised_)
        return FALSE;
    WCHAR cached[kDeviceIdChars + 1] = {};
    DWORD chars = kDeviceIdChars;
    if (!store_->QueryStringValue(kAUDFPrinterRoot, driverName_.get(), printerName_.get(), kDeviceIdValue, cached,
                                  &chars))
        return FALSE;
    CopyBounded(buffer, length, cached);
    if (length > 0)
        SetPrinterDataW(printer, const_cast<LPWSTR>(kDeviceIdValue), REG_SZ, reinterpret_cast<LPBYTE>(buffer),
                        length * sizeof(WCHAR));
    Remember(buffer, length);
    return TRUE;
}

BOOL CZQMSBIDI::GetDeviceID(HANDLE printer, LPWSTR buffer, LPDWORD length, DWORD mode)
{
    try {
        if (length == nullptr)
            return FALSE;
        if (buffer == nullptr) {
            *length = kDeviceIdChars;
            return TRUE;
        }
        const DWORD capacity = *length;
        if (capacity > kDeviceIdChars)
            return FALSE;
        std::fill(buffer, buffer + capacity, u'\0');
        if (ReadPrinterDataCache(printer, buffer, capacity))
            return TRUE;
        if (ReadStoreCache(printer, buffer, capacity))
            return TRUE;
        (void)mode;  // no live query yet: both modes end with the caches
        return FALSE;
    } catch (...) {
        return FALSE;
    }
}

BOOL CZQMSBIDI::HasFidToken(LPCWSTR token)
{
    try {
        if (token == nullptr || *token == 0 || !initialised_)
            return FALSE;
        const std::u16string id(deviceId_.get());
        const size_t key = id.find(kFidKey);
        if (key == std::u16string::npos)
            return FALSE;
        std::u16string field = id.substr(key + kFidKey.size());
        const size_t end = field.find(kFieldEnd);
        if (end != std::u16string::npos)
            field.resize(end);
        const std::u16string_view wanted(token);
        const size_t at = field.find(wanted);
        if (at == std::u16string::npos)
            return FALSE;
        const size_t mark = at + wanted.size();
        if (mark >= field.size() || field[mark] != kPresentMark)
            return FALSE;
        return mark + 1 == field.size() || field[mark + 1] == kTokenSeparator;
    } catch (...) {
        return FALSE;
    }
}

BOOL CZQMSBIDI::HasDeviceFeature(DWORD mode)
{
    try {
        if (!initialised_)
            return FALSE;
        // Reading the ID needs only use access; the cache copy it may write is
        // best-effort and must not make the query fail for ordinary users.
        PRINTER_DEFAULTSW defaults{};
        defaults.DesiredAccess = PRINTER_ACCESS_USE;
        HANDLE printer = nullptr;
        std::u16string name(printerName_.get());
        if (!OpenPrinterW(name.data(), &printer, &defaults))
            return FALSE;
        WCHAR buffer[kDeviceIdChars] = {};
        DWORD length = kDeviceIdChars;
        const BOOL read = GetDeviceID(printer, buffer, &length, mode);
        ClosePrinter(printer);
        return read && HasFidToken(kDirectPrintToken);
    } catch (...) {
        return FALSE;
    }
}

} // namespace CommuUtil
