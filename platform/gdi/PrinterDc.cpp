// Printer device contexts and their documents (see PrinterDc.h).
#include "platform/gdi/PrinterDc.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/DevMode.h"
#include "platform/ErrorText.h"
#include "platform/LastError.h"
#include "platform/Warning.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/RecordedPages.h"
#include "platform/spooler/Despooler.h"
#include "platform/spooler/PrintProcessor.h"
#include "platform/spooler/Printers.h"

namespace zq::gdi {

// The open printer of a context and the state of its document. The printer
// handle is closed with the context; a document still open then is abandoned,
// so a context deleted mid-document leaves no half-spooled job behind.
struct PrinterSession {
    HANDLE printer = nullptr;
    std::u16string name; // the printer's name as stored
    DEVMODEW devMode{};  // the public part, zero where the caller's record ends
    bool hasDevMode = false;
    bool information = false;
    bool docOpen = false;
    bool pageOpen = false;
    DWORD jobId = 0;
    std::u16string document;
    // What was drawn on the document's pages so far.
    std::unique_ptr<RecordedPages> pages;
    // Why a page could not be recorded: the document can no longer print
    // whole, so it ends failed rather than printed without that page.
    DWORD failure = ERROR_SUCCESS;
    std::string failureWords;

    PrinterSession() = default;
    PrinterSession(const PrinterSession&) = delete;
    PrinterSession& operator=(const PrinterSession&) = delete;
    ~PrinterSession()
    {
        if (docOpen)
            AbortPrinter(printer);
        if (printer)
            ClosePrinter(printer);
    }
};

namespace {

// What a printer context's job holds once its document has ended: the data
// the printer's driver made of the pages, in the printer's own language.
constexpr char16_t kPrinterDatatype[] = u"RAW";
constexpr int kDefaultDpi = 600;
constexpr int kTenthsMmPerInch = 254;
constexpr int kPrinterBits = 24;
constexpr BYTE kBlankPageByte = 0xFF;

struct PaperRow {
    short paper;
    int width; // tenths of a millimetre, portrait
    int length;
};

// clang-format off
constexpr PaperRow kPapers[] = {
    {DMPAPER_LETTER,    2159, 2794},
    {DMPAPER_LEGAL,     2159, 3556},
    {DMPAPER_EXECUTIVE, 1842, 2667},
    {DMPAPER_A3,        2970, 4200},
    {DMPAPER_A4,        2100, 2970},
    {DMPAPER_A5,        1480, 2100},
    {DMPAPER_B4,        2570, 3640},
    {DMPAPER_B5,        1820, 2570},
    {DMPAPER_ENV_10,    1048, 2413},
    {DMPAPER_ENV_DL,    1100, 2200},
    {DMPAPER_ENV_C5,    1620, 2290},
    {DMPAPER_A6,        1050, 1480},
};
// clang-format on

constexpr PaperRow kFallbackPaper = {DMPAPER_A4, 2100, 2970};

void CopyDevMode(const void* source, PrinterSession& session)
{
    if (!source)
        return;
    const auto* in = static_cast<const DEVMODEW*>(source);
    const std::size_t size = std::min<std::size_t>(in->dmSize, sizeof(DEVMODEW));
    if (size < offsetof(DEVMODEW, dmFormName))
        return;
    std::memcpy(&session.devMode, in, size);
    session.hasDevMode = true;
}

// The printer's own DEVMODE, for a context made without one.
void LoadPrinterDevMode(PrinterSession& session)
{
    DWORD needed = 0;
    GetPrinterW(session.printer, 2, nullptr, 0, &needed);
    if (needed == 0)
        return;
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterW(session.printer, 2, buffer.data(), needed, &needed))
        return;
    CopyDevMode(reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->pDevMode, session);
}

// Page size in tenths of a millimetre as the sheet lies (orientation applied).
SIZE PaperSize(const DEVMODEW& dm)
{
    PaperRow paper = kFallbackPaper;
    if (const auto* row = std::find_if(std::begin(kPapers), std::end(kPapers),
                                       [&](const PaperRow& r) { return r.paper == dm.dmPaperSize; });
        row != std::end(kPapers))
        paper = *row;
    if ((dm.dmFields & DM_PAPERWIDTH) && dm.dmPaperWidth > 0)
        paper.width = dm.dmPaperWidth;
    if ((dm.dmFields & DM_PAPERLENGTH) && dm.dmPaperLength > 0)
        paper.length = dm.dmPaperLength;
    if (dm.dmOrientation == DMORIENT_LANDSCAPE)
        return {paper.length, paper.width};
    return {paper.width, paper.length};
}

POINT Resolution(const DEVMODEW& dm)
{
    const int x = dm.dmPrintQuality > 0 ? dm.dmPrintQuality : kDefaultDpi;
    const int y = dm.dmYResolution > 0 ? dm.dmYResolution : x;
    return {x, y};
}

int Pixels(int tenthsMm, int dpi) { return (tenthsMm * dpi + kTenthsMmPerInch / 2) / kTenthsMmPerInch; }

// Runs a document step on a printer context, SP_ERROR with the last error
// set when the context is not a printer's or the step does not apply.
template <typename Step>
int WithDocument(HDC dc, Step step)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    if (!d || !d->printer)
        return zq::platform::FailWith<int>(ERROR_INVALID_HANDLE, SP_ERROR);
    return step(*d, *d->printer);
}

// A blank page of the context's size and resolution for the drawing of a page.
std::shared_ptr<Bitmap> BlankPage(const DeviceContext& dc)
{
    return MakeBitmap(PrinterDeviceCaps(dc, HORZRES), PrinterDeviceCaps(dc, VERTRES), kPrinterBits, true,
                      kBlankPageByte);
}

// Keeps what was drawn on the open page; a page that cannot be kept fails
// the document (see PrinterSession::failure).
void RecordPage(DeviceContext& dc, PrinterSession& s)
{
    if (dc.page && s.pages && s.failure == ERROR_SUCCESS)
        s.failure = s.pages->Add(*dc.page, s.failureWords);
    dc.page.reset();
    s.pageOpen = false;
}

// Ends the document's recording, its page and its state alike.
void CloseDocument(DeviceContext& dc, PrinterSession& s)
{
    dc.page.reset();
    s.pages.reset();
    s.pageOpen = false;
    s.docOpen = false;
}

// A document whose drawing has ended, taken from its context for the
// printing: the rendering and the sending take a while, and go on without
// the drawing layer's lock, on a session the context may drop meanwhile.
struct EndedDocument {
    std::shared_ptr<PrinterSession> session; // keeps the printer handle open
    DWORD jobId = 0;
    std::u16string document;
    std::u16string printer;
    std::unique_ptr<RecordedPages> pages;
    DWORD failure = ERROR_SUCCESS;
    std::string failureWords;
};

// A document that did not print is told with its cause, as the spooler logs
// a job that failed; the caller learns the code from the last error.
int FailDocument(const EndedDocument& ended, DWORD code, const std::string& words)
{
    zq::WarnOnce("the document " + zq::WideToUtf8(ended.document) + " (job " + std::to_string(ended.jobId) +
                 ") could not be printed on " + zq::WideToUtf8(ended.printer) + ": " + words);
    return zq::platform::FailWith<int>(code ? code : ERROR_GEN_FAILURE, SP_ERROR);
}

// The recorded pages become the job's data through the printer's print
// processor, and the job goes on to the port's monitor as the spooler's
// despooler sends any queued job. A step that fails removes the job.
int PrintDocument(EndedDocument& ended)
{
    const HANDLE printer = ended.session->printer;
    if (ended.failure != ERROR_SUCCESS) {
        AbortPrinter(printer);
        return FailDocument(ended, ended.failure, ended.failureWords);
    }
    std::string words;
    const ZQ_RECORDED_DOCUMENT document = ended.pages->Document(ended.jobId);
    if (const DWORD code = zq::PrintRecordedDocument(printer, document, words); code != ERROR_SUCCESS) {
        AbortPrinter(printer);
        return FailDocument(ended, code, words);
    }
    ended.pages.reset();
    if (!EndDocPrinter(printer)) {
        const DWORD code = GetLastError();
        return FailDocument(ended, code, "the spool job cannot be finished: " + ErrorWords(code));
    }
    if (const DWORD code = zq::DespoolQueuedJob(printer, ended.jobId, words); code != ERROR_SUCCESS)
        return FailDocument(ended, code, words);
    return 1;
}

} // namespace

bool IsPrinterDriverName(LPCWSTR driver, LPCWSTR device)
{
    if (!driver)
        return device != nullptr;
    return zq::WideEqualsNoCase(driver, u"WINSPOOL");
}

HDC NewPrinterDc(LPCWSTR device, const void* devMode, bool information)
{
    if (!device || !*device)
        return zq::platform::FailWith<HDC>(ERROR_INVALID_PARAMETER, nullptr);
    auto session = std::make_shared<PrinterSession>();
    session->information = information;
    PRINTER_DEFAULTSW defaults{nullptr, static_cast<LPDEVMODEW>(const_cast<void*>(devMode)), PRINTER_ACCESS_USE};
    std::u16string name(device);
    if (!OpenPrinterW(name.data(), &session->printer, &defaults)) {
        const DWORD error = GetLastError();
        session->printer = nullptr;
        return zq::platform::FailWith<HDC>(error ? error : ERROR_INVALID_PRINTER_NAME, nullptr);
    }
    if (!zq::PrinterNameOfHandle(session->printer, session->name))
        session->name = name;
    CopyDevMode(devMode, *session);
    if (!session->hasDevMode)
        LoadPrinterDevMode(*session);
    HDC dc = NewDc(DcKind::Printer);
    LookupDc(dc)->printer = std::move(session);
    return dc;
}

int PrinterDeviceCaps(const DeviceContext& dc, int index)
{
    const DEVMODEW& dm = dc.printer->devMode;
    const SIZE paper = PaperSize(dm);
    const POINT dpi = Resolution(dm);
    switch (index) {
    case TECHNOLOGY: return DT_RASPRINTER;
    case HORZSIZE: return paper.cx / 10;
    case VERTSIZE: return paper.cy / 10;
    // The whole sheet is printable: no offsets, resolution = physical size.
    case HORZRES:
    case PHYSICALWIDTH: return Pixels(paper.cx, dpi.x);
    case VERTRES:
    case PHYSICALHEIGHT: return Pixels(paper.cy, dpi.y);
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY: return 0;
    case LOGPIXELSX: return dpi.x;
    case LOGPIXELSY: return dpi.y;
    case BITSPIXEL: return kPrinterBits;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    default: return 0;
    }
}

} // namespace zq::gdi

using zq::gdi::DeviceContext;
using zq::gdi::PrinterSession;
using zq::platform::FailWith;

int StartDocW(HDC dc, const DOCINFOW* info)
{
    return zq::gdi::WithDocument(dc, [&](DeviceContext&, PrinterSession& s) -> int {
        if (!info || info->cbSize < static_cast<int>(sizeof(DOCINFOW)) || s.information)
            return FailWith<int>(ERROR_INVALID_PARAMETER, SP_ERROR);
        if (s.docOpen)
            return FailWith<int>(ERROR_INVALID_PRINTER_STATE, SP_ERROR);
        std::u16string name = info->lpszDocName ? info->lpszDocName : u"";
        std::u16string output = info->lpszOutput ? info->lpszOutput : u"";
        std::u16string datatype = zq::gdi::kPrinterDatatype;
        DOC_INFO_1W doc{name.data(), output.empty() ? nullptr : output.data(), datatype.data()};
        const DWORD job = StartDocPrinterW(s.printer, 1, reinterpret_cast<LPBYTE>(&doc));
        if (job == 0)
            return SP_ERROR;
        auto pages = zq::gdi::RecordedPages::Open(s.name);
        if (!pages) {
            const DWORD code = GetLastError();
            AbortPrinter(s.printer);
            return FailWith<int>(code, SP_ERROR);
        }
        s.pages = std::move(pages);
        s.jobId = job;
        s.document = name;
        s.failure = ERROR_SUCCESS;
        s.failureWords.clear();
        s.docOpen = true;
        s.pageOpen = false;
        return static_cast<int>(job);
    });
}

int StartPage(HDC dc)
{
    return zq::gdi::WithDocument(dc, [](DeviceContext& d, PrinterSession& s) -> int {
        if (!s.docOpen || s.pageOpen)
            return FailWith<int>(ERROR_INVALID_PRINTER_STATE, SP_ERROR);
        if (s.failure != ERROR_SUCCESS)
            return FailWith<int>(s.failure, SP_ERROR);
        auto page = zq::gdi::BlankPage(d);
        if (!page)
            return FailWith<int>(ERROR_NOT_ENOUGH_MEMORY, SP_ERROR);
        if (!StartPagePrinter(s.printer))
            return SP_ERROR;
        d.page = std::move(page);
        s.pageOpen = true;
        return 1;
    });
}

int EndPage(HDC dc)
{
    return zq::gdi::WithDocument(dc, [](DeviceContext& d, PrinterSession& s) -> int {
        if (!s.docOpen || !s.pageOpen)
            return FailWith<int>(ERROR_INVALID_PRINTER_STATE, SP_ERROR);
        zq::gdi::RecordPage(d, s);
        if (!EndPagePrinter(s.printer))
            return SP_ERROR;
        return s.failure == ERROR_SUCCESS ? 1 : FailWith<int>(s.failure, SP_ERROR);
    });
}

int EndDoc(HDC dc)
{
    zq::gdi::EndedDocument ended;
    {
        std::lock_guard lock(zq::gdi::GdiLock());
        DeviceContext* d = zq::gdi::LookupDc(dc);
        if (!d || !d->printer)
            return FailWith<int>(ERROR_INVALID_HANDLE, SP_ERROR);
        PrinterSession& s = *d->printer;
        if (!s.docOpen)
            return FailWith<int>(ERROR_INVALID_PRINTER_STATE, SP_ERROR);
        // A page left open is part of the document.
        if (s.pageOpen) {
            zq::gdi::RecordPage(*d, s);
            if (!EndPagePrinter(s.printer) && s.failure == ERROR_SUCCESS) {
                s.failure = GetLastError();
                s.failureWords = "the page cannot be ended: " + zq::ErrorWords(s.failure);
            }
        }
        ended.session = d->printer;
        ended.jobId = s.jobId;
        ended.document = s.document;
        ended.printer = s.name;
        ended.pages = std::move(s.pages);
        ended.failure = s.failure;
        ended.failureWords = s.failureWords;
        zq::gdi::CloseDocument(*d, s);
    }
    return zq::gdi::PrintDocument(ended);
}

int AbortDoc(HDC dc)
{
    return zq::gdi::WithDocument(dc, [](DeviceContext& d, PrinterSession& s) -> int {
        if (!s.docOpen)
            return FailWith<int>(ERROR_INVALID_PRINTER_STATE, SP_ERROR);
        zq::gdi::CloseDocument(d, s);
        return AbortPrinter(s.printer) ? 1 : SP_ERROR;
    });
}
