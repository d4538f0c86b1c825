// Export signatures of the status monitor's communication library, which every
// operation loads by full path and frees again.
#pragma once

#include "platform/WinTypes.h"

namespace CommuUtil {

using PrSendReceiveCommandFn = INT (*)(LPCWSTR printerName, const BYTE* query, DWORD queryLength, BYTE** reply,
                                       DWORD* replyLength);
using PrReplyFreeFn = void (*)(BYTE* reply);
using PrCheckCurrentChannelFn = INT (*)(LPCWSTR printerName);
using PrGetDeviceIDFn = BOOL (*)(LPCWSTR printerName, char* buffer, DWORD* size);

inline constexpr INT kChannelFailed = -1;
inline constexpr INT kChannelD4 = 0;

} // namespace CommuUtil
