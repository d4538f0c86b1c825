// The diagnostic dumps of the PrintTicket provider (also used by the document
// events for their DEVMODE dumps): the switch and the counter in the
// driver's settings store, and the dump files in the temporary folder.
//
// Dump files are readable by their owner only and never carry a credential
// in a readable or reversible form: DEVMODE dumps have their credential
// fields cleared, and the DEVMODE snapshot inside an XML dump is the
// snapshot of the cleared record. What the caller gets back is untouched.
#pragma once

#include <optional>

#include "platform/WinTypes.h"
#include "platform/xml/MsXml.h"
#include "services/AUDFCtrl.h"

namespace PTProvider {

// Settings-store DWORDs under "SOFTWARE\ORVIX\PRINTER\" + the driver name.
inline constexpr WCHAR kPrintTicketLogValue[] = u"ZQPrintTicketLog";
inline constexpr WCHAR kPrintTicketLogCounterValue[] = u"ZQPrintTicketLogCounter";
// Levels above these dump XML documents, and DEVMODE records as well.
inline constexpr DWORD kDumpXmlAbove = 0;
inline constexpr DWORD kDumpDevModeAbove = 1;

// 1 with the value read (the counter is then written back plus 1, without a
// lock: two dumps at one moment may share a number); 0 when it cannot be
// read or an argument is missing (the value then untouched).
int ReadPrintTicketLogValue(IAUDFCtrl* store, const WCHAR* driverName, const WCHAR* valueName, DWORD* value);

// Writes a document (the text its stream yields) or a block as a new dump
// file "<counter>.<printer>_<dump name>" in the temporary folder (no counter
// when it cannot be read). 0 also when the file cannot be written;
// E_INVALIDARG for a missing argument, E_FAIL without temporary folder.
HRESULT DumpPrintTicketLogXml(IAUDFCtrl* store, const WCHAR* driverName, const WCHAR* printerName,
                              IXMLDOMDocument2* document, const WCHAR* dumpName);
HRESULT DumpPrintTicketLogStream(IAUDFCtrl* store, const WCHAR* driverName, const WCHAR* printerName, const BYTE* data,
                                 DWORD size, const WCHAR* dumpName);

HRESULT WriteStreamToTempFile(IXMLDOMDocument2* document, const WCHAR* printerName, const WCHAR* dumpName,
                              std::optional<DWORD> counter);
HRESULT WriteBlockToTempFile(const BYTE* data, DWORD size, const WCHAR* printerName, const WCHAR* dumpName,
                             std::optional<DWORD> counter);

} // namespace PTProvider
