// Printer and printer-data reads with Win32 result codes, the resolution of
// cluster printer names and the registry-safe (comma) form of a printer name.
//
// Results: 0 success, 2 value missing or empty, 8 key-path buffer too small,
// 13 name not usable, 87 argument missing or malformed, 234 buffer too small
// or size query answered, 1168 nothing to replace; other codes are the
// platform call's own result. Sizes are in bytes unless a name says chars.
#pragma once

#include "platform/WinTypes.h"

// "\\CSR|" + server + "\" + rest names a printer of a cluster server.
inline constexpr char16_t kClusterPrinterPrefix[] = u"\\\\CSR|";
inline constexpr char16_t kPrinterUserKeyRoot[] = u"SOFTWARE\\ORVIX\\PRINTER\\";
// Returned by GetPrinterDataFixed when the stored size differs from the expected one.
inline constexpr DWORD kPrinterDataSizeMismatch = 0xFFFFFFFF;

// The GetPrinterW record of a level in a new buffer (delete[] by the caller),
// or null.
BYTE* GetPrinterInfoAlloc(HANDLE printer, DWORD level);

// Reads a value of exactly expectedSize bytes; with no buffer but an out size,
// answers the stored size with 234.
DWORD GetPrinterDataFixed(HANDLE printer, const WCHAR* valueName, void* buffer, DWORD expectedSize, DWORD* outSize);

// Reads a string value into capacity characters; 234 unless the buffer holds
// the stored bytes plus a terminator. The text read is always terminated.
DWORD GetPrinterDataString(HANDLE printer, const WCHAR* valueName, WCHAR* buffer, DWORD capacity);

// "\\CSR|srv\queue" -> "\\srv\" + the queue's published name ("DsSpooler" /
// "printerName"). size is in/out, in bytes.
DWORD ResolveClusterPrinterName(HANDLE printer, const WCHAR* name, WCHAR* buffer, DWORD* size);

// Copies the source with every backslash turned into a comma. Source and
// destination may be the same buffer. size is in/out, in bytes.
DWORD ReplaceBackslashWithComma(const WCHAR* source, WCHAR* destination, DWORD* size);

// "SOFTWARE\ORVIX\PRINTER\" + driver + "\" + comma form of the (cluster-resolved)
// printer name: the per-user key of a printer under HKEY_CURRENT_USER. Keeps at
// most 254 characters of path. size is in/out, in bytes.
DWORD BuildPrinterUserKeyPath(HANDLE printer, const WCHAR* printerName, const WCHAR* driverName, WCHAR* buffer,
                              DWORD* size);
