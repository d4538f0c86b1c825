// The user's default printer, kept as the system keeps it: the value "Device"
// ("name,winspool,port") of the user's Windows key.
#pragma once

#include "platform/WinTypes.h"

// The default printer's name into buffer (size in characters, in and out:
// the size needed with the terminator). ERROR_FILE_NOT_FOUND when the user
// has none or it is no longer installed, ERROR_INSUFFICIENT_BUFFER when the
// buffer is too small.
BOOL GetDefaultPrinterW(LPWSTR buffer, LPDWORD size);
// Makes the installed printer the user's default; null or empty clears it.
BOOL SetDefaultPrinterW(LPCWSTR printer);
