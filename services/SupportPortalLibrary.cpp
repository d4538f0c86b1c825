/*
 * Finds the library a printer's monitor names, loads it and asks it for a web address. Bind must
 * succeed before CopyUrl can return anything, as it fills the two function pointers CopyUrl
 * depends on.
 */
#include "services/SupportPortalLibrary.h"

#include <algorithm>
#include <string_view>

#include "services/LaunchChecks.h"
#include "services/STMCtrlInk.h"

namespace CommuUtil {
namespace {

constexpr int kNoMonitorKind = -1;
constexpr DWORD kMonitorArgumentChars = 16;

} // namespace

bool CSupportPortalLibrary::Bind(HANDLE printer)
{
    if (!printer)
        return false;
    CSTMCtrlInk monitor;
    const int kind = monitor.LoadMonitorInfo(printer, kInkMonitorInfoKind) ? monitor.GetMonitorKind() : kNoMonitorKind;
    WCHAR module[kStmArgumentChars] = {};
    WCHAR arguments[kMonitorArgumentChars] = {};
    // A failed command line is tolerated when the monitor kind is usable, but the module name must
    // still have been filled in for the load below.
    if (!monitor.BuildMonitorCommandLine(module, kStmArgumentChars, arguments, kMonitorArgumentChars,
                                         kActionCommLibrary, printer, nullptr) &&
        !IsUsableMonitorKind(kind))
        return false;
    if (module[0] == u'\0' || !library_.Load(module, false))
        return false;
    getUrl_ = library_.Export<PortalGetUrlFn>("PrGetGoOrvixUrlForDriver");
    freeUrl_ = library_.Export<PortalFreeUrlFn>("PrGoOrvixUrlFreeForDriver");
    return getUrl_ && freeUrl_;
}

int CSupportPortalLibrary::CopyUrl(LPCWSTR printerName, BYTE kind, DWORD value, LPWSTR buffer, DWORD capacity)
{
    if (!getUrl_ || !freeUrl_)
        return 0;
    DWORD reserved = 0;
    LPWSTR answer = nullptr;
    int copied = 0;
    if (getUrl_(printerName, kind, value, &reserved, &answer) == 0 && buffer && capacity && answer) {
        const std::u16string_view address(answer);
        // One place is kept for the terminator: with capacity 8, a 20-character address is cut to
        // 7 and still counts as copied.
        const std::size_t length = std::min<std::size_t>(address.size(), capacity - 1);
        std::copy_n(address.begin(), length, buffer);
        buffer[length] = u'\0';
        copied = 1;
    }
    // Must follow the copy, because the view above points into the library's own text.
    freeUrl_(answer);
    return copied;
}

} // namespace CommuUtil
