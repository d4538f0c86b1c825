/*
 * Reads and writes status values that a store keeps under a driver and printer name, and asks a
 * launcher whether the status monitor is available. Initialize has to succeed first, since it sets
 * the names, the store and the launcher the other methods use. ReadStatusReply passes a stored
 * reply to a CSTMStatus, while WriteStatusFlag and ReadStatusState exchange a four-byte flag
 * through the same store. Exceptions on these paths become the method's failure value.
 */
#include "services/STMWrapper.h"

#include <cstring>
#include <memory>
#include <new>

namespace CommuUtil {

namespace {

constexpr uint16_t kFreshMinutes = 2;
constexpr uint16_t kMinutesPerHour = 60;

bool SameDay(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

// Copies the whole name or nothing: a cut name would address another key.
bool CopyWhole(LPCWSTR source, WCHAR* destination, size_t capacity)
{
    const size_t length = std::char_traits<WCHAR>::length(source);
    if (length >= capacity)
        return false;
    std::memcpy(destination, source, (length + 1) * sizeof(WCHAR));
    return true;
}

} // namespace

// Compares hours and minutes, not seconds, within one calendar day: a reply from 23:59 is stale at
// 00:00. At 10:04 a fetch stamped 10:05 gives -1, which becomes 65535 and is stale too.
bool IsStatusTimeFresh(const SYSTEMTIME& fetched, const SYSTEMTIME& now)
{
    if (!SameDay(fetched, now))
        return false;
    // Unsigned differences on purpose: a fetch in the future wraps to a large age.
    if (now.wHour == fetched.wHour)
        return static_cast<uint16_t>(now.wMinute - fetched.wMinute) <= kFreshMinutes;
    // Across the hour 60 is added: from 10:58 to 11:00 the age is 0 - 58 + 60 = 2, still fresh;
    // from 10:57 it is 3, too old.
    if (now.wHour == fetched.wHour + 1)
        return static_cast<uint16_t>(now.wMinute - fetched.wMinute + kMinutesPerHour) <= kFreshMinutes;
    return false;
}

CSTMWrapper::CSTMWrapper() = default;
CSTMWrapper::~CSTMWrapper() = default;

BOOL CSTMWrapper::Initialize(LPCWSTR printerName, LPCWSTR driverName, IFilePath* paths, IExtModuleCtrl* launcher,
                             IAUDFCtrl* store)
{
    try {
        if (printerName == nullptr || driverName == nullptr || paths == nullptr || launcher == nullptr ||
            store == nullptr)
            return FALSE;
        if (!CopyWhole(printerName, printerName_, kWrapperPrinterNameChars) ||
            !CopyWhole(driverName, driverName_, kWrapperDriverNameChars))
            return FALSE;
        paths->GetPath(kMonitorInfoLibraryPathId, libraryPath_, kWrapperLibraryPathChars, nullptr);
        // Set last, so that a refused call leaves store_ and launcher_ as they were.
        store_ = store;
        launcher_ = launcher;
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

// Does not check store_ itself; its callers do so first.
BOOL CSTMWrapper::QueryCached(LPCWSTR valueName, LPBYTE buffer, LPDWORD size)
{
    return store_->QueryBinaryValue(kAUDFPrinterRoot, driverName_, printerName_, valueName, buffer, size);
}

BOOL CSTMWrapper::ReadStatusReply(CSTMStatus* status, DWORD flags)
{
    try {
        if (status == nullptr)
            return FALSE;
        // Without this flag nothing is read, and TRUE comes back with status left as it was.
        if ((flags & kReadCachedReply) == 0)
            return TRUE;
        if (store_ == nullptr)
            return FALSE;
        DWORD size = 0;
        if (!QueryCached(kStatusReplyValue, nullptr, &size))
            return FALSE;
        // One byte more than reported, so a stored value of 0 bytes still gets a real buffer;
        // SetReply then refuses the empty reply.
        const DWORD capacity = size + 1;
        std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[capacity]());
        if (!buffer)
            return FALSE;
        size = capacity;
        if (!QueryCached(kStatusReplyValue, buffer.get(), &size) || size > capacity)
            return FALSE;
        return status->SetReply(buffer.get(), size);
    } catch (...) {
        return FALSE;
    }
}

BOOL CSTMWrapper::IsMonitorAvailable()
{
    try {
        if (launcher_ == nullptr)
            return FALSE;
        return launcher_->Query(kExtQueryStatusMonitor) == 0 ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

void CSTMWrapper::Idle() {}

BOOL CSTMWrapper::WriteStatusFlag(int kind)
{
    try {
        if (store_ == nullptr)
            return FALSE;
        // Any kind other than the two below is written as a request.
        DWORD value = kStatusFlagRequested;
        if (kind == kWriteFlagReplyReady)
            value = kStatusFlagReplyReady;
        else if (kind == kWriteFlagNoMonitor)
            value = kStatusFlagNoMonitor;
        // Low byte first whatever the machine's order, matching ReadStatusState: 0x00000102 is
        // stored as 02 01 00 00.
        const BYTE bytes[sizeof(DWORD)] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                                           static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
        return store_->SetBinaryValue(kAUDFPrinterRoot, driverName_, printerName_, kStatusFlagValue, bytes,
                                      sizeof(bytes));
    } catch (...) {
        return FALSE;
    }
}

int CSTMWrapper::ReadStatusState()
{
    try {
        if (store_ == nullptr || !IsMonitorAvailable())
            return kStatusStateUnavailable;
        BYTE bytes[sizeof(DWORD)] = {};
        DWORD size = sizeof(bytes);
        if (!QueryCached(kStatusFlagValue, bytes, &size) || size != sizeof(bytes))
            return kStatusStateUnavailable;
        // The top byte is widened first, because shifting it as an int could reach the sign bit.
        const DWORD value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<DWORD>(bytes[3]) << 24);
        if (value == kStatusFlagRequested)
            return kStatusStateRequested;
        if (value == kStatusFlagReplyReady)
            return kStatusStateReplyReady;
        return kStatusStateUnavailable;
    } catch (...) {
        return kStatusStateUnavailable;
    }
}

} // namespace CommuUtil
