/*
 * Turns the calls for one document into a stream of job records, with a page engine doing the
 * drawing. Init has to succeed first, as it settles the page file's name and the mode; until then
 * the operations return 0. StartDoc and StartPage write the settings records, and StartPage also
 * opens the page file and hands its handle to the engine. EndPage frames the page with its records
 * and copies the PNG from that file into the stream. EndDoc or AbortDoc ends the stream, flushes
 * it and removes the file, while drawing calls go straight to the engine.
 */
#include "pngout/UMRProcPNGDatZQAManager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "formats/JobRecords.h"
#include "platform/FileApi.h"
#include "platform/Handles.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "pngout/DsplContext.h"
#include "pngout/JobUserBlock.h"
#include "pngout/PageFolder.h"
#include "pngout/PrintSettingsBuilder.h"
#include "pngout/ResourceFile.h"
#include "pngout/SpoolOutput.h"

using namespace zq::dspl;
using zq::pngout::SpoolOutputWrite;

namespace {

// Reads exactly `length` bytes; false on any short or failed read.
bool ReadExactly(HANDLE file, BYTE* into, DWORD length)
{
    // A read may return less than was asked for, so the loop goes on from where it stopped: with
    // length 32768 and a first read of 10000, the next asks for 22768. A successful read of 0
    // bytes means the end of the file and counts as failure, since the loop would otherwise never
    // end.
    DWORD total = 0;
    while (total < length) {
        const DWORD piece = std::min<DWORD>(CUMRProcPNGDatZQAManager::kPngCopyPiece, length - total);
        DWORD read = 0;
        if (!ReadFile(file, into + total, piece, &read, nullptr) || read == 0)
            return false;
        total += read;
    }
    return true;
}

// A UTF-16 text of the core's driver-data record, cut to a folder path's length.
std::u16string DriverDataText(const void* driverData, std::size_t offset)
{
    std::u16string text;
    // Stops after kFolderChars - 1 characters even when the record holds no terminator, so the
    // read stays bounded.
    for (std::size_t i = 0; i + 1 < zq::pngout::kFolderChars; ++i) {
        const auto c = ReadAt<char16_t>(driverData, offset + i * sizeof(char16_t));
        if (c == u'\0')
            break;
        text += c;
    }
    return text;
}

} // namespace

// Takes ownership of the engine. A null one is accepted here and refused by Init.
CUMRProcPNGDatZQAManager::CUMRProcPNGDatZQAManager(std::unique_ptr<zq::pngout::PageEngine> engine)
    : engine_(std::move(engine))
{
}

CUMRProcPNGDatZQAManager::~CUMRProcPNGDatZQAManager()
{
    // Close before delete, because Windows can refuse to delete a file that is still open. After
    // EndDoc or AbortDoc this only repeats the delete, whose result is ignored.
    ClosePageFile();
    DeletePageFile();
}

INT CUMRProcPNGDatZQAManager::Init(void* ctx)
{
    if (ctx == nullptr || ContextEntryTable(ctx) == nullptr)
        return 0;
    void* out = ContextSpoolOutput(ctx);
    void* driverData = ContextDriverData(ctx);
    if (out == nullptr || OutputPrinter(out) == nullptr || driverData == nullptr)
        return 0;
    tempFolder_.clear();
    pageFileName_.clear();
    const std::u16string keyPath = zq::pngout::kPrinterKeyRoot + DriverDataText(driverData, kDrvPrinterKeyName);
    const std::u16string user = DriverDataText(driverData, kDrvJobUserName);
    // The sense is inverted: a clear kDocUseProcessTemp bit means that the process's folder is
    // skipped.
    const bool skipProcessTemp = (ContextDocumentFlags(ctx) & kDocUseProcessTemp) == 0;
    {
        // The guard is held only for the choice of the folder, which is given the printer handle;
        // the braces release it before the session folder is made.
        DsplLockHold hold(OutputGuard(out));
        // The root plus a name of full length can exceed the limit, so the joined path is cut
        // again.
        zq::pngout::ChooseTempFolder(keyPath.substr(0, zq::pngout::kFolderChars - 1), tempFolder_,
                                     zq::pngout::StoreFunctionsOf(ctx), user, OutputPrinter(out), skipProcessTemp);
    }
    if (tempFolder_.empty())
        return 0;
    zq::pngout::CreateSessionFolder(ctx, user, tempFolder_);
    pageFileName_ = zq::pngout::MakePageFileName(tempFolder_, zq::pngout::kPageFilePrefix);
    if (pageFileName_.empty())
        return 0;
    if (!engine_)
        return 0;
    // Reached only with an engine present, so initialised_ also tells the other methods that
    // engine_ can be dereferenced.
    categoryMode_ = IsCategoryMode(ctx);
    initialised_ = true;
    return 1;
}

WORD CUMRProcPNGDatZQAManager::ColourStateOf(const void* ctx)
{
    // Any setting other than kColourColour counts as monochrome.
    WORD state = ReadAt<WORD>(ctx, kCtxColourSetting) == kColourColour ? kColourColour : kColourMono;
    // In category mode the document flag alone can override the setting; the colour control word
    // is not looked at.
    if (IsCategoryMode(ctx)) {
        if (ContextDocumentFlags(ctx) & kDocMonoInCategory)
            state = kColourMono;
        return state;
    }
    const auto control = ReadAt<std::uint32_t>(ctx, kCtxColourControl);
    // Forcing monochrome works only while the keep bit is clear: a setting of 2 with the force bit
    // alone gives 1, with both bits it stays 2.
    if ((control & kColourForceMono) && !(control & kColourKeepColour) && state == kColourColour)
        state = kColourMono;
    return state;
}

INT CUMRProcPNGDatZQAManager::WriteRecordHeader(void* out, DWORD dataType, DWORD size)
{
    if (out == nullptr)
        return 0;
    // The size counts the payload without this header, so the caller must follow with exactly that
    // many bytes or the next record starts in the wrong place.
    const _SDataHeader header{zq::jobrecords::kRecordVersion, dataType, size, 0};
    return SpoolOutputWrite(out, &header, sizeof(header));
}

// The loading reads printer data, which the core guards with the spool
// output's lock.
const zq::pngout::ResourceFile* CUMRProcPNGDatZQAManager::ResourcesFor(const void* ctx, HANDLE printer, void* out)
{
    const WORD number = ReadAt<WORD>(ctx, zq::pngout::kCtxResourceNumber);
    // The tables are kept per resource number and printer. A change of either replaces the object,
    // so a pointer returned earlier must not be held across calls.
    if (!resources_ || resourceNumber_ != number || resourcePrinter_ != printer) {
        DsplLockHold hold(OutputGuard(out));
        resources_ = std::make_unique<zq::pngout::ResourceFile>();
        resources_->LoadResourceFile(printer, number);
        resourceNumber_ = number;
        resourcePrinter_ = printer;
    }
    return resources_.get();
}

INT CUMRProcPNGDatZQAManager::WritePrintSettingsBlock(void* ctx, HANDLE printer, void* out)
{
    if (ctx == nullptr || printer == nullptr || out == nullptr)
        return 0;
    _SPrintSettingsBlock block{};
    zq::pngout::BuildPrintSettingsBlock(ctx, categoryMode_, colourState_, ResourcesFor(ctx, printer, out), &block);
    return SpoolOutputWrite(out, &block, sizeof(block)) ? 1 : 0;
}

INT CUMRProcPNGDatZQAManager::WriteSettingsRecord(void* ctx, DWORD dataType)
{
    void* out = ContextSpoolOutput(ctx);
    // The header announces sizeof(_SResetJob) while the body is one settings block, so the two
    // sizes must stay equal.
    if (!WriteRecordHeader(out, dataType, sizeof(_SResetJob)))
        return 0;
    return WritePrintSettingsBlock(ctx, OutputPrinter(out), out);
}

INT CUMRProcPNGDatZQAManager::WriteStartJob(void* ctx)
{
    void* out = ContextSpoolOutput(ctx);
    _SJobUserBlock user{};
    zq::pngout::BuildJobUserBlock(ctx, OutputPrinter(out), categoryMode_, &user);
    // The payload is the settings block followed by the user block; together they must fill
    // sizeof(_SStartJob), in this order.
    if (!WriteRecordHeader(out, zq::jobrecords::kStartJob, sizeof(_SStartJob)))
        return 0;
    if (!WritePrintSettingsBlock(ctx, OutputPrinter(out), out))
        return 0;
    return SpoolOutputWrite(out, &user, sizeof(user));
}

INT CUMRProcPNGDatZQAManager::StartDoc(void* ctx)
{
    if (ctx == nullptr || !initialised_ || ContextDriverData(ctx) == nullptr)
        return 0;
    void* out = ContextSpoolOutput(ctx);
    if (out == nullptr || OutputPrinter(out) == nullptr)
        return 0;
    colourState_ = ColourStateOf(ctx);
    resetPending_ = false;
    const std::uint32_t flags = ContextDocumentFlags(ctx);
    // The first document of a job opens it with a start-job record. A later one writes a reset at
    // once in category mode; otherwise the reset waits for StartPage, which takes the colour state
    // afresh from the context.
    if (flags & kDocFirstOfJob) {
        WriteStartJob(ctx);
    } else if (categoryMode_) {
        WriteSettingsRecord(ctx, zq::jobrecords::kResetJob);
    } else {
        resetPending_ = true;
    }
    const INT result = engine_->StartDoc(ctx);
    // Cleared only after the engine has run, so the engine still sees the flag. The flags are read
    // again so that bits changed meanwhile are not overwritten with the old copy.
    WriteAt<std::uint32_t>(ctx, kCtxDocumentFlags, ContextDocumentFlags(ctx) & ~kDocFirstOfJob);
    return result;
}

INT CUMRProcPNGDatZQAManager::StartPage(void* ctx, INT* bandHeight, INT* bandsPerStrip)
{
    if (ctx == nullptr || !initialised_)
        return 0;
    if (!categoryMode_) {
        const WORD state = ColourStateOf(ctx);
        // A reset goes out when one is pending or the colour changed: after a page in state 1, a
        // page in state 2 gets a record, and a further page in state 2 gets none.
        if (state != colourState_ || resetPending_) {
            // Must be set before the record is written, because the settings block is built from
            // colourState_.
            colourState_ = state;
            WriteSettingsRecord(ctx, zq::jobrecords::kResetJob);
            resetPending_ = false;
        }
    }
    if (!OpenPageFile())
        return 0;
    // The engine receives the address of the member, not a copy of the handle.
    return engine_->StartPage(ctx, &pageFile_, bandHeight, bandsPerStrip);
}

INT CUMRProcPNGDatZQAManager::OpenPageFile()
{
    // One file name serves every page, so the handle of the previous page is closed before the
    // file is created again.
    ClosePageFile();
    pageFile_ = zq::pngout::CreatePageFile(pageFileName_);
    return pageFile_ != INVALID_HANDLE_VALUE ? 1 : 0;
}

// The page's PNG goes into the stream in pieces of at most kPngCopyPiece
// bytes read one after the other from the page file, so that a page costs one
// piece of memory rather than its whole size. Before the record's header
// promises the length, the file is checked to hold that many bytes and to open
// with its marker; a later piece that still cannot be read goes out as zeros,
// so that the record keeps its length while the page fails.
bool CUMRProcPNGDatZQAManager::CopyPageIntoStream(void* out)
{
    const DWORD fileBytes = GetFileSize(pageFile_, nullptr);
    if (fileBytes == INVALID_FILE_SIZE)
        return false;
    DWORD pngBytes = 0;
    // Without a size from the engine, everything after the marker counts as PNG: a file of 1032
    // bytes gives 1000.
    if (!engine_->GetPngDataSize(&pngBytes)) {
        if (fileBytes <= kPageFileMarkerBytes)
            return false;
        pngBytes = fileBytes - kPageFileMarkerBytes;
    }
    // Added in 64 bits, since a 32-bit sum could wrap to a small number and pass the length check
    // below. Bytes in the file beyond this total are not sent.
    const std::uint64_t total = std::uint64_t{pngBytes} + kPageFileMarkerBytes;
    if (pngBytes == 0 || fileBytes < total)
        return false;
    // For 70000 PNG bytes the total is 70032: the first piece of 32768 yields 32736 bytes after
    // the marker, then 32768 and 4496 follow. The total is at least 33 here, so the first piece
    // holds the whole marker and some data.
    const DWORD pieceSize = static_cast<DWORD>(std::min<std::uint64_t>(total, kPngCopyPiece));
    std::vector<BYTE> piece;
    try {
        piece.resize(pieceSize);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The file position is wherever the writing left it, so reading has to start again from 0.
    if (SetFilePointer(pageFile_, 0, nullptr, FILE_BEGIN) != 0)
        return false;
    if (!ReadExactly(pageFile_, piece.data(), pieceSize))
        return false;
    if (std::memcmp(piece.data(), zq::pngout::kPageFileMarker, kPageFileMarkerBytes) != 0)
        return false;
    // Up to here a failure leaves no trace in the stream; from here on the promised length has to
    // be filled.
    if (!WriteRecordHeader(out, zq::jobrecords::kPngData, pngBytes))
        return false;
    if (!SpoolOutputWrite(out, piece.data() + kPageFileMarkerBytes, pieceSize - kPageFileMarkerBytes))
        return false;
    bool complete = true;
    for (std::uint64_t left = total - pieceSize; left > 0;) {
        const DWORD size = static_cast<DWORD>(std::min<std::uint64_t>(left, pieceSize));
        // After one failed read the file is not tried again, and all remaining pieces are zeros.
        if (!complete || !ReadExactly(pageFile_, piece.data(), size)) {
            std::fill_n(piece.begin(), size, BYTE{0});
            complete = false;
        }
        // Padding on would be useless here, because a failed write closes the output for the
        // writes that follow.
        if (!SpoolOutputWrite(out, piece.data(), size))
            return false;
        left -= size;
    }
    return complete;
}

INT CUMRProcPNGDatZQAManager::EndPage(void* ctx, INT value)
{
    if (ctx == nullptr || !initialised_)
        return 0;
    void* out = ContextSpoolOutput(ctx);
    // The engine finishes first, since the start-page record carries the blank flag and the copy
    // needs the completed file. That is why this record is written at the end of the page.
    INT result = engine_->EndPage(ctx, value);
    const BOOL blank = engine_->IsPageBlank();
    const _SStartPage startPage{1, blank ? 1u : 0u};
    WriteRecordHeader(out, zq::jobrecords::kStartPage, sizeof(startPage));
    SpoolOutputWrite(out, &startPage, sizeof(startPage));
    // A blank or failed page still gets its start and end records, just without PNG data between
    // them.
    if (result == 1 && !blank) {
        if (pageFile_ == INVALID_HANDLE_VALUE || !CopyPageIntoStream(out)) {
            result = 0;
            documentFailed_ = true;
        }
    }
    ClosePageFile();
    const _SEndJob endPage{1};
    WriteRecordHeader(out, zq::jobrecords::kEndPage, sizeof(endPage));
    // Checking this last write also covers the unchecked ones before it: a failed write clears the
    // output's open flag, so this one then fails too.
    if (!SpoolOutputWrite(out, &endPage, sizeof(endPage))) {
        result = 0;
        documentFailed_ = true;
    }
    return result;
}

INT CUMRProcPNGDatZQAManager::EndDoc(void* ctx)
{
    if (ctx == nullptr || !initialised_)
        return 0;
    INT result = engine_->EndDoc(ctx);
    void* control = nullptr;
    // The context holds a pointer to a pointer, and either may be null; both cases count as no
    // request to skip.
    if (auto** first = ReadPointerAt<void*>(ctx, kCtxEndOfJobControl); first != nullptr)
        control = *first;
    void* out = ContextSpoolOutput(ctx);
    if (control != nullptr && (ReadAt<std::uint32_t>(control, kEndOfJobWord) & kSkipEndJob)) {
        // The skip request holds for one document: its bit is cleared here, so the next EndDoc
        // writes the end-job record unless it is set again.
        WriteAt<std::uint32_t>(control, kEndOfJobWord, ReadAt<std::uint32_t>(control, kEndOfJobWord) & ~kSkipEndJob);
    } else {
        const _SEndJob endJob{1};
        WriteRecordHeader(out, zq::jobrecords::kEndJob, sizeof(endJob));
        if (!SpoolOutputWrite(out, &endJob, sizeof(endJob)))
            documentFailed_ = true;
    }
    if (out != nullptr && !zq::pngout::SpoolOutputFlush(out))
        documentFailed_ = true;
    ClosePageFile();
    DeletePageFile();
    // A page lost earlier makes the whole document fail, even when later pages and the engine
    // succeeded.
    return documentFailed_ ? 0 : result;
}

INT CUMRProcPNGDatZQAManager::AbortDoc(void* ctx)
{
    if (ctx == nullptr || !initialised_)
        return 0;
    const INT result = engine_->AbortDoc(ctx);
    void* out = ContextSpoolOutput(ctx);
    // An aborted job is still closed with an end-job record, whatever the skip bit says. Write
    // failures do not change the result, which is the engine's own.
    const _SEndJob endJob{1};
    WriteRecordHeader(out, zq::jobrecords::kEndJob, sizeof(endJob));
    SpoolOutputWrite(out, &endJob, sizeof(endJob));
    if (out != nullptr)
        zq::pngout::SpoolOutputFlush(out);
    ClosePageFile();
    DeletePageFile();
    return result;
}

INT CUMRProcPNGDatZQAManager::ResetDevice(void* newCtx, void* oldCtx)
{
    if (newCtx == nullptr || oldCtx == nullptr || !initialised_)
        return 0;
    colourState_ = ColourStateOf(newCtx);
    resetPending_ = false;
    // Same rule as in StartDoc: category mode writes the reset now, otherwise the next StartPage
    // does.
    if (categoryMode_)
        WriteSettingsRecord(newCtx, zq::jobrecords::kResetJob);
    else
        resetPending_ = true;
    // Carried over before the engine is called, so that it meets a new context with the entry
    // table in place.
    WritePointerAt(newCtx, kCtxEntryTable, ContextEntryTable(oldCtx));
    return engine_->ResetDevice(newCtx, oldCtx);
}

void CUMRProcPNGDatZQAManager::ClosePageFile()
{
    if (pageFile_ != INVALID_HANDLE_VALUE)
        CloseHandle(pageFile_);
    // Resetting the handle makes repeated calls harmless, as EndPage, EndDoc and the destructor
    // may each come here.
    pageFile_ = INVALID_HANDLE_VALUE;
}

void CUMRProcPNGDatZQAManager::DeletePageFile()
{
    // The name is empty when Init never got as far as making one. It is kept after the delete.
    if (!pageFileName_.empty())
        DeleteFileW(pageFileName_.c_str());
}

INT CUMRProcPNGDatZQAManager::NextBand(void* ctx, void* bandRect, INT bands)
{
    // This guard, repeated in the forwards below, keeps a null engine from being called when Init
    // has failed.
    return initialised_ ? engine_->NextBand(ctx, bandRect, bands) : 0;
}
INT CUMRProcPNGDatZQAManager::BeginPath(void* ctx, const void* flags)
{
    return initialised_ ? engine_->BeginPath(ctx, flags) : 0;
}
INT CUMRProcPNGDatZQAManager::EndPath(void* ctx, const void* flags)
{
    return initialised_ ? engine_->EndPath(ctx, flags) : 0;
}
INT CUMRProcPNGDatZQAManager::TextOut16(void* ctx, const void* text, INT a, const void* rect, INT b)
{
    return initialised_ ? engine_->TextOut16(ctx, text, a, rect, b) : 0;
}
INT CUMRProcPNGDatZQAManager::TextOut32(void* ctx, const void* text, INT a, const void* rect, INT b)
{
    return initialised_ ? engine_->TextOut32(ctx, text, a, rect, b) : 0;
}
INT CUMRProcPNGDatZQAManager::DrawGlyphBmp16(void* ctx, const void* position, const void* glyph)
{
    return initialised_ ? engine_->DrawGlyphBmp16(ctx, position, glyph) : 0;
}
INT CUMRProcPNGDatZQAManager::DrawGlyphBmp32(void* ctx, const void* position, const void* glyph)
{
    return initialised_ ? engine_->DrawGlyphBmp32(ctx, position, glyph) : 0;
}
// Never reaches the engine: it reports success once Init has passed and ignores both arguments.
INT CUMRProcPNGDatZQAManager::ClearGlyphBmp(void*, WORD) { return initialised_ ? 1 : 0; }
INT CUMRProcPNGDatZQAManager::Output(void* ctx, const void* command, const void* points)
{
    return initialised_ ? engine_->Output(ctx, command, points) : 0;
}
INT CUMRProcPNGDatZQAManager::BitBlt16(void* ctx, const void* blit, const void* source, const void* rect, INT a, INT b)
{
    return initialised_ ? engine_->BitBlt16(ctx, blit, source, rect, a, b) : 0;
}
INT CUMRProcPNGDatZQAManager::BitBlt32(void* ctx, const void* blit, const void* source, const void* rect, INT a, INT b)
{
    return initialised_ ? engine_->BitBlt32(ctx, blit, source, rect, a, b) : 0;
}
// Like the setters below, passes the record on unread, so a null pointer is not caught here.
INT CUMRProcPNGDatZQAManager::SetOrigin(void* ctx, const void* r)
{
    return initialised_ ? engine_->SetOrigin(ctx, r) : 0;
}
INT CUMRProcPNGDatZQAManager::SetClip(void* ctx, const void* r) { return initialised_ ? engine_->SetClip(ctx, r) : 0; }
INT CUMRProcPNGDatZQAManager::SetPen(void* ctx, const void* r) { return initialised_ ? engine_->SetPen(ctx, r) : 0; }
INT CUMRProcPNGDatZQAManager::SetBrush(void* ctx, const void* r)
{
    return initialised_ ? engine_->SetBrush(ctx, r) : 0;
}
INT CUMRProcPNGDatZQAManager::SetTextColor(void* ctx, const void* r)
{
    return initialised_ ? engine_->SetTextColor(ctx, r) : 0;
}
INT CUMRProcPNGDatZQAManager::SetRop2Mix(void* ctx, const void* r)
{
    return initialised_ ? engine_->SetRop2Mix(ctx, r) : 0;
}
