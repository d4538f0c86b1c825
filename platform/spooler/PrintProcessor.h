// The print processor: the spooler's module that turns a document an
// application drew on a printer context into the printer's own data, through
// the rendering of the printer's driver, as the platform's spooler plays a
// recorded job through the print processor the printer names. The machine's
// one print processor, "winprint", comes with the platform: the library
// libzqwinprint.so beside the platform's own library, which loads the
// printer's rendering through its driver's data file.
#pragma once

#include <string>

#include "platform/WinTypes.h"

// A page a printer context recorded: the page in the context's dots, white
// but for its parts, rectangles of the page that hold what was drawn, each
// a PNG image of its rectangle, from the top of the page down.
struct ZQ_RECORDED_PAGE {
    DWORD cbSize;
    LONG Width;
    LONG Height;
    DWORD cParts;
};

// A document a printer context recorded, handed out a part at a time, so
// that neither side holds more than a page of it.
struct ZQ_RECORDED_DOCUMENT {
    DWORD cbSize;
    DWORD JobId; // the spool job the document goes into
    DWORD cPages;
    void* pContext;
    // The size and the number of parts of page `page` (from 0).
    BOOL (*pfnGetPage)(void* context, DWORD page, ZQ_RECORDED_PAGE* info);
    // Copies the PNG bytes of a part of a page into the buffer and gives the
    // part's rectangle of the page (right and bottom exclusive); with a
    // buffer too small (or none) FALSE with ERROR_INSUFFICIENT_BUFFER and
    // the size in *needed.
    BOOL (*pfnReadPart)(void* context, DWORD page, DWORD part, RECT* area, LPBYTE buffer, DWORD size, LPDWORD needed);
};

// The entry a print processor exports under this name: renders the document
// through the rendering of the printer's driver, with the settings the spool
// job carries, into that spool job, which StartDocPrinterW started on
// `printer`. TRUE when every page went in; FALSE with the last error set and
// `failure` (at most failureChars units with its terminator) saying why.
inline constexpr char kPrintRecordedDocumentEntry[] = "ZqPrintRecordedDocument";
using ZqPrintRecordedDocumentFn = BOOL (*)(HANDLE printer, const ZQ_RECORDED_DOCUMENT* document, LPWSTR failure,
                                           DWORD failureChars);

namespace zq {

// The print processor every printer names unless it is given another.
inline constexpr char16_t kDefaultPrintProcessor[] = u"winprint";

// Plays the document through the print processor of the printer behind the
// handle: ERROR_SUCCESS, or the cause's code with `failure` in words.
DWORD PrintRecordedDocument(HANDLE printer, const ZQ_RECORDED_DOCUMENT& document, std::string& failure);

} // namespace zq
