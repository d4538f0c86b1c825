// Export signatures of the libraries the ink status reader asks directly: the
// status exports of the status monitor's communication library and the
// bidirectional communication library.
#pragma once

#include "platform/WinTypes.h"

namespace CommuUtil {

using PrGetPrinterStatus3Fn = INT (*)(LPCWSTR printerName, BYTE** reply, DWORD* extra, HANDLE printer);
using PrGetPrinterStatus2Fn = INT (*)(LPCWSTR printerName, BYTE** reply, DWORD* extra);
using PrReleasePrinterStatusFn = void (*)(BYTE* reply);
// The reply is freed with GlobalFree.
using PrGetPrinterStatusFn = INT (*)(const char* printerName, BYTE** reply);
using PrCheckCurrentChannel2Fn = INT (*)(LPCWSTR printerName);

using KXInitializeFn = INT (*)();
using KXOpenChannelFn = INT (*)(INT version, const char* printerName, INT channelKind);
// Entries are 8 bytes whose first u32 is a channel kind.
using KXGetAvailableChannelFn = INT (*)(INT version, const char* printerName, BYTE* buffer, DWORD* size);
using KXGetStatusFn = INT (*)(INT channel, BYTE* buffer, DWORD* size);
using KXCloseChannelFn = INT (*)(INT channel);
using KXReleaseFn = INT (*)();

inline constexpr INT kKXVersion = 1;
inline constexpr INT kKXStatusChannel = 4;
inline constexpr INT kKXMoreEntries = -4;
inline constexpr DWORD kKXEntryBytes = 8;

} // namespace CommuUtil
