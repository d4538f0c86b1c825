// The exports of the cloud-print connector module (INI key WMTComModuleDll)
// that the utility buttons call: the remote print log of a printer, and the
// sign-in that may move the queue to another destination printer. Shared with
// the module, so the types are the calling contract.
#pragma once

#include "platform/WinTypes.h"

namespace CloudPrint {

// Shows the printer's remote print log; the answer is not used.
using WMTServerQueueFn = int (*)(LPCWSTR printerName, HWND owner, WORD languageId);
// Signs the user in for the printer; 0 when the sign-in succeeded.
using WMTAuthenticateFn = int (*)(HWND owner, WORD languageId, DWORD mode, LPCWSTR printerName, LPCWSTR driverName);

inline constexpr char kServerQueueExport[] = "WMTServerQueue";
inline constexpr char kAuthenticateExport[] = "WMTAuthenticate";
// The mode the destination change signs in with.
inline constexpr DWORD kAuthenticateForDestination = 2;

} // namespace CloudPrint
