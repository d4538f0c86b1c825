// The queue's identity, the printer-data value ZQPQGUID: a GUID in registry
// form ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", 38 characters). It names the
// queue's folders and its key in the settings store, so a value of any other
// form counts as absent: it must never bend a path or a key.
#pragma once

#include "platform/WinTypes.h"

inline constexpr WCHAR kQueueGuidValue[] = u"ZQPQGUID";
// Characters of the registry form, without the terminator.
inline constexpr DWORD kQueueGuidChars = 38;
// The buffer the value is read with, in characters.
inline constexpr DWORD kQueueGuidCapacity = 48;

// True for a GUID in registry form followed by the terminator.
bool IsRegistryFormGuid(const WCHAR* text);

// Reads the queue's GUID into buffer (capacity characters, at least 39).
// False, with an empty buffer, when the value is missing, unreadable or not a
// GUID in registry form.
bool ReadQueueGuid(HANDLE printer, WCHAR* buffer, DWORD capacity);
