// The printer-level helpers kept with the data manager: the spooler records
// of a printer in buffers the caller owns, light path managers and
// settings-store controllers for places without a data manager, and the
// language managers. Client detection (IsRemoteConnectionName and its
// relatives) is in services/ClientSidePrinter.h.
#pragma once

#include <memory>

#include "platform/WinTypes.h"

namespace AUDF {
class CAUDFController;
}
namespace UICore {
class CUICore;
}
namespace FileUtil {
class CLightFilePathManager;
}
namespace ZQLMW {
class CZQMLManager;
}

namespace DataMgr {

// The printer's PRINTER_INFO_2 (PRINTER_INFO_4) or the driver's DRIVER_INFO_2
// of the default environment in a new buffer (delete[] by the caller):
// S_OK; E_INVALIDARG for a missing handle or pointer or a pointer that holds
// a buffer already (left untouched); E_FAIL when the spooler does not answer
// the two calls as it should; E_OUTOFMEMORY; E_UNEXPECTED.
HRESULT GetPrinterInfo2(HANDLE printer, BYTE** buffer);
HRESULT GetPrinterInfo4(HANDLE printer, BYTE** buffer);
HRESULT GetDriverInfo2(HANDLE printer, BYTE** buffer);

// Null without a data file or when the manager cannot be bound.
std::unique_ptr<FileUtil::CLightFilePathManager> NewLightFilePathManager(LPCWSTR driverName, LPCWSTR dataFile);
// The same for the printer's driver name and data file.
std::unique_ptr<FileUtil::CLightFilePathManager> NewLightFilePathManagerForPrinter(HANDLE printer);
// A controller of the store library, bound without a printer; null when it
// cannot be bound.
std::unique_ptr<AUDF::CAUDFController> NewAUDFController(LPCWSTR libraryPath);

// Language managers bound to a driver (and printer); null on failure.
std::unique_ptr<ZQLMW::CZQMLManager> CreateMLManagerFor(LPCWSTR driverName, LPCWSTR dataFile);
std::unique_ptr<ZQLMW::CZQMLManager> CreateMLManagerForPrinter(LPCWSTR driverName, LPCWSTR dataFile,
                                                               LPCWSTR printerName, HANDLE printer);
// The value of a function as the data manager's callers read it: the number
// of an integer function, the current element id of any other.
DWORD CurrentItemValue(UICore::CUICore& engine, DWORD functionId);

// The converter's language callback: 1 with the driver's current language.
int LanguageIdCallback(WORD* language, LPCWSTR driverName, LPCWSTR dataFile);

} // namespace DataMgr
