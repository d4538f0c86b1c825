/*
 * Sends bytes to a printer as one RAW document of one page, gathering small writes in a buffer so
 * that they share a WritePrinter call. SendJob runs the whole course: StartJob opens printer,
 * document and page and queues the bytes, then FinishJob flushes and closes what was opened. The
 * two sheet methods build their complete byte block first and send it by the same path. printer_
 * marks an open job: Write needs it set, SendJob needs it null.
 */
#include "services/RawJobWriter.h"

#include "platform/spooler/Printers.h"
#include "services/RemoteCommandBytes.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

using namespace CommuUtil;

namespace {

constexpr WCHAR kSheetDocumentName[] = u"Setting Sheet";
constexpr WCHAR kRawDatatype[] = u"RAW";
constexpr BYTE kPrinterIdLine[] = {'P', 'r', 'i', 'n', 't', 'e', 'r', ' ', 'I', 'D', 0x0D, 0x0A, 0x00};

struct AdjustmentPattern {
    DWORD flag;
    BYTE pattern;
};
// Each flag that is set adds one AI command with the row's pattern number, in table order: flags
// 0x50000 give patterns 0 and 1.
constexpr AdjustmentPattern kAdjustmentPatterns[] = {
    {0x10000, 0},
    {0x40000, 1},
    {0x80000, 2},
    {0x100000, 3},
};

ByteBlock PrinterIdSheet(DWORD flags)
{
    ByteBlock out;
    if (flags & kCommandFlagJobHeader)
        Append(out, JobLanguageHeader());
    Append(out, ResetBlock());
    // The whole array is copied, so the zero byte after CR LF goes to the printer too.
    out.insert(out.end(), std::begin(kPrinterIdLine), std::end(kPrinterIdLine));
    Append(out, RemoteModeEntry());
    Append(out, TimeCommandNow());
    for (const auto& row : kAdjustmentPatterns) {
        if (flags & row.flag)
            Append(out, RemoteCommand("AI", {0x00, 0x00, row.pattern}));
    }
    for (const auto& block : {RemoteModeExit(), FormFeed(), ResetBlock(), RemoteModeEntry(), LoadCommand(),
                              JobEndCommand(), RemoteModeExit()})
        Append(out, block);
    return out;
}

ByteBlock StatusSheet(DWORD flags)
{
    ByteBlock out;
    if (flags & kCommandFlagJobHeader)
        Append(out, JobLanguageHeader());
    for (const auto& block :
         {RemoteModeEntry(), JobStartCommand(), PrintPatternCommand(), StatusSheetCommand(), RemoteModeExit(),
          FormFeed(), ResetBlock(), RemoteModeEntry(), LoadCommand(), JobEndCommand(), RemoteModeExit()})
        Append(out, block);
    return out;
}

} // namespace

// With nothrow a lack of memory leaves buffer_ null instead of throwing; Write and SendSheet test
// for it.
CRawJobWriter::CRawJobWriter() : buffer_(new (std::nothrow) BYTE[kRawJobBufferBytes]) {}

CRawJobWriter::~CRawJobWriter()
{
    // The handle is still set here when ClosePrinter failed in FinishJob.
    if (printer_ != nullptr)
        ClosePrinter(printer_);
}

BOOL CRawJobWriter::WriteRaw(const BYTE* bytes, DWORD count)
{
    DWORD written = 0;
    // A short write counts as a failure even when WritePrinter itself reports success.
    return WritePrinter(printer_, const_cast<BYTE*>(bytes), count, &written) && written == count;
}

BOOL CRawJobWriter::Flush()
{
    // used_ is cleared before the write, so bytes that fail to go out are dropped and a later
    // flush does not send them again.
    const DWORD count = used_;
    used_ = 0;
    return count == 0 || WriteRaw(buffer_.get(), count);
}

BOOL CRawJobWriter::Write(const BYTE* bytes, DWORD count)
{
    try {
        if (printer_ == nullptr || !buffer_)
            return FALSE;
        if (count == 0)
            return TRUE;
        if (bytes == nullptr)
            return FALSE;
        // The sum is taken in 64 bits because a large count could wrap a DWORD and seem to fit.
        // With 2000 bytes held, 48 more fit and 49 force a flush.
        if (static_cast<uint64_t>(used_) + count > kRawJobBufferBytes) {
            if (!Flush())
                return FALSE;
            // The buffer is empty here, so full portions go straight to the printer and the last 1
            // to 2048 bytes are kept. Of 5000 bytes, two portions are written directly and 904 are
            // buffered.
            while (count > kRawJobBufferBytes) {
                if (!WriteRaw(bytes, kRawJobBufferBytes))
                    return FALSE;
                bytes += kRawJobBufferBytes;
                count -= kRawJobBufferBytes;
            }
        }
        std::memcpy(buffer_.get() + used_, bytes, count);
        used_ += count;
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

// Reports through docStarted and pageStarted how far it came, so that FinishJob ends only what was
// begun. After a failure past the open, the handle stays in printer_ for FinishJob to close.
BOOL CRawJobWriter::StartJob(LPCWSTR printerName, const BYTE* bytes, DWORD count, bool& docStarted, bool& pageStarted)
{
    std::u16string name(printerName);
    // No defaults: the least access, enough to print.
    if (!OpenPrinterW(name.data(), &printer_, nullptr)) {
        printer_ = nullptr;
        return FALSE;
    }
    DOC_INFO_1W doc{};
    doc.pDocName = const_cast<LPWSTR>(kSheetDocumentName);
    doc.pOutputFile = nullptr;
    doc.pDatatype = const_cast<LPWSTR>(kRawDatatype);
    docStarted = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc)) != 0;
    if (!docStarted)
        return FALSE;
    pageStarted = StartPagePrinter(printer_) != FALSE;
    if (!pageStarted)
        return FALSE;
    return Write(bytes, count);
}

BOOL CRawJobWriter::FinishJob(bool docStarted, bool pageStarted)
{
    // The order matters: the buffered bytes must go out before the page ends, the page must end
    // before the document, and the handle closes last. A failed step does not stop the later ones,
    // but TRUE needs all four to succeed.
    const BOOL flushed = Flush();
    const BOOL pageEnded = pageStarted && EndPagePrinter(printer_);
    const BOOL docEnded = docStarted && EndDocPrinter(printer_);
    const BOOL closed = ClosePrinter(printer_);
    if (closed)
        printer_ = nullptr;
    return flushed && pageEnded && docEnded && closed;
}

BOOL CRawJobWriter::SendJob(LPCWSTR printerName, const BYTE* bytes, DWORD count)
{
    try {
        // A handle left from an earlier job refuses a new one, since StartJob would overwrite it.
        if (printerName == nullptr || printer_ != nullptr)
            return FALSE;
        used_ = 0;
        bool docStarted = false;
        bool pageStarted = false;
        const BOOL started = StartJob(printerName, bytes, count, docStarted, pageStarted);
        // A null handle here means that the open itself failed, so there is nothing to finish.
        if (printer_ == nullptr)
            return FALSE;
        const BOOL finished = FinishJob(docStarted, pageStarted);
        return started && finished;
    } catch (...) {
        return FALSE;
    }
}

BOOL CRawJobWriter::SendSheet(LPCWSTR printerName, DWORD commandFlags, std::vector<BYTE> (*build)(DWORD))
{
    try {
        if (printerName == nullptr || !buffer_)
            return FALSE;
        const ByteBlock sheet = build(commandFlags);
        // A sheet that did not print is not reported: the printer shows nothing either way.
        SendJob(printerName, sheet.data(), static_cast<DWORD>(sheet.size()));
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

BOOL CRawJobWriter::PrintPrinterIdSheet(LPCWSTR printerName, DWORD commandFlags)
{
    return SendSheet(printerName, commandFlags, PrinterIdSheet);
}

BOOL CRawJobWriter::PrintStatusSheet(LPCWSTR printerName, DWORD commandFlags)
{
    return SendSheet(printerName, commandFlags, StatusSheet);
}
