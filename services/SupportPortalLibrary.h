// The status monitor's communication library of an ink printer, loaded for
// its support-portal address: the library the monitor names for its
// communication action, held with both address exports bound. The printer
// offers the portal address exactly when this binding succeeds.
#pragma once

#include "platform/WinTypes.h"
#include "services/DllModule.h"

namespace CommuUtil {

using PortalGetUrlFn = INT (*)(LPCWSTR printerName, BYTE kind, DWORD value, DWORD* reserved, LPWSTR* answer);
using PortalFreeUrlFn = void (*)(LPWSTR answer);

class CSupportPortalLibrary {
public:
    // Loads the library the printer's monitor names and binds both exports.
    // False without a printer, when the monitor names no library (and its
    // kind is not one that answers the address), or when the library or an
    // export is missing.
    bool Bind(HANDLE printer);
    // Copies the address of the kind for the printer into the buffer of
    // `capacity` characters (cut and terminated); 1 when an address was
    // copied. An answer the library hands out is given back to it.
    int CopyUrl(LPCWSTR printerName, BYTE kind, DWORD value, LPWSTR buffer, DWORD capacity);

private:
    FileUtil::CDllModule library_;
    PortalGetUrlFn getUrl_ = nullptr;
    PortalFreeUrlFn freeUrl_ = nullptr;
};

} // namespace CommuUtil
