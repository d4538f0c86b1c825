/*
 * Reads a printer's GUID value into a local buffer, checks its form there, and copies it to the
 * caller only once it has passed.
 */
#include "services/QueueGuid.h"

#include <algorithm>

#include "platform/Guid.h"
#include "platform/WinError.h"
#include "services/PrinterDataHelpers.h"

bool IsRegistryFormGuid(const WCHAR* text)
{
    if (text == nullptr || text[0] != u'{') {
        return false;
    }
    // This scan comes first so that the reads at index 37 and 38 below cannot run past a shorter
    // text.
    for (DWORD i = 1; i < kQueueGuidChars; ++i) {
        if (text[i] == 0) {
            return false;
        }
    }
    GUID parsed{};
    return text[kQueueGuidChars - 1] == u'}' && text[kQueueGuidChars] == 0 && zq::ParseGuidText(text + 1, parsed);
}

bool ReadQueueGuid(HANDLE printer, WCHAR* buffer, DWORD capacity)
{
    if (buffer == nullptr || capacity == 0) {
        return false;
    }
    buffer[0] = 0;
    // 38 characters plus the terminator need 39 places, so a capacity of 38 fails.
    if (printer == nullptr || capacity <= kQueueGuidChars) {
        return false;
    }
    WCHAR text[kQueueGuidCapacity] = {};
    if (GetPrinterDataString(printer, kQueueGuidValue, text, kQueueGuidCapacity) != ERROR_SUCCESS ||
        !IsRegistryFormGuid(text)) {
        return false;
    }
    std::copy(text, text + kQueueGuidChars + 1, buffer);
    return true;
}
