// Entry points of the port monitor UI library: the MONITORUI table and its
// three functions.
#include "platform/LastError.h"
#include "platform/WideFormat.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "platform/ui/CommCtrl.h"
#include "portui/ConfigDialog.h"
#include "portui/MonitorUi.h"
#include "portui/PortUiModule.h"

#include <string>

namespace zq::portui {
namespace {

// Value 1 is the reason the platform passes when a process first loads the library; DllMain acts
// on no other reason.
constexpr DWORD kDllProcessAttach = 1;

// The Xcv printer name of a port: "<server>\,XcvPort <port>", or without the
// server part on this machine.
std::u16string MakeXcvName(PCWSTR server, PCWSTR port)
{
    // A null server leaves the prefix empty, so the name begins with the comma: port "P1" alone
    // gives ",XcvPort P1".
    std::u16string prefix = server ? std::u16string(server) + u"\\" : std::u16string();
    return prefix + u",XcvPort " + port;
}

// Opens the port with administer access. On failure it returns null and sets no error itself, so
// the entry points can simply return FALSE. The caller owns the handle and gives it back through
// CloseXcv.
HANDLE OpenXcv(PCWSTR server, PCWSTR port)
{
    std::u16string name = MakeXcvName(server, port);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    HANDLE xcv = nullptr;
    if (!OpenPrinterW(name.data(), &xcv, &defaults))
        return nullptr;
    return xcv;
}

// Closes the handle without losing the reason of the call's outcome.
void CloseXcv(HANDLE xcv)
{
    DWORD saved = GetLastError();
    ClosePrinter(xcv);
    SetLastError(saved);
}

// A null window passes, so a caller may have no parent window; only a non-null handle that names
// no window is refused.
bool IsBadWindow(HWND window) { return window && !IsWindow(window); }

BOOL AddPortUI(PCWSTR, HWND, PCWSTR, PWSTR* portNameOut)
{
    // Clearing the output keeps the caller from reading an old pointer as a port name, since
    // success is reported without one.
    if (portNameOut)
        *portNameOut = nullptr;
    return TRUE;
}

BOOL ConfigurePortUI(PCWSTR server, HWND window, PCWSTR port)
{
    // This function is called through the MONITORUI table, so no exception may leave it; whatever
    // its type, it is reported as ERROR_NOT_ENOUGH_MEMORY.
    try {
        if (!port)
            return zq::platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
        if (IsBadWindow(window))
            return zq::platform::FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
        HANDLE xcv = OpenXcv(server, port);
        if (!xcv)
            return FALSE;
        BOOL result = RunConfigDialog(window, xcv);
        CloseXcv(xcv);
        return result;
    } catch (...) {
        return zq::platform::FailWith(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

BOOL DeletePortUI(PCWSTR server, HWND window, PCWSTR port)
{
    try {
        if (IsBadWindow(window))
            return zq::platform::FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
        if (!port)
            return zq::platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
        HANDLE xcv = OpenXcv(server, port);
        if (!xcv)
            return FALSE;
        DWORD output = 0;
        DWORD needed = 0;
        DWORD status = 0;
        // The size is in bytes and includes the terminating zero: "P1" gives (2 + 1) * 2 = 6.
        auto size = static_cast<DWORD>((std::char_traits<char16_t>::length(port) + 1) * sizeof(WCHAR));
        BOOL ok = XcvDataW(xcv, u"DeletePort", reinterpret_cast<PBYTE>(const_cast<PWSTR>(port)), size,
                           reinterpret_cast<PBYTE>(&output), 0, &needed, &status);
        BOOL result = FALSE;
        // Two answers count here: ok says whether the call got through, status how the command
        // itself ended. Only both together mean that the port is deleted.
        if (ok && status == ERROR_SUCCESS) {
            result = TRUE;
        } else if (ok) {
            SetLastError(status);
        } else if (status == ERROR_BUSY || GetLastError() == ERROR_BUSY) {
            // The user learns here that the port is busy, and the caller then gets ERROR_CANCELLED
            // instead. Other failed calls keep the last error they left.
            ShowSystemMessage(window, ERROR_BUSY);
            SetLastError(ERROR_CANCELLED);
        }
        CloseXcv(xcv);
        return result;
    } catch (...) {
        return zq::platform::FailWith(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

MONITORUI gMonitorUi{sizeof(MONITORUI), AddPortUI, ConfigurePortUI, DeletePortUI};

} // namespace
} // namespace zq::portui

// The table is static, so the pointer stays valid while the library is loaded and must not be
// freed.
ZQ_EXTERN_C ZQ_EXPORT PMONITORUI InitializePrintMonitorUI() { return &zq::portui::gMonitorUi; }

ZQ_EXTERN_C ZQ_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == zq::portui::kDllProcessAttach) {
        zq::portui::SetModuleHandle(module);
        InitCommonControls();
        INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&init);
    }
    return TRUE;
}
