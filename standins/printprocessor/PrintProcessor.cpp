// Stand-in of the machine's print processor: plays the pages an application
// drew on a printer context through the printer's rendering, as the
// platform's print processor plays a recorded job through the printer
// driver. The rendering core takes the job's settings from the DEVMODE the
// spool job carries and loads the PNG job output module that the driver's
// data file names; each recorded page, a picture of the whole page, is drawn
// onto one page of the job, scaled to the page the core lays the job out on.
// A part of a page goes to the module as a picture in its place, so what is
// white of a page costs nothing.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/DevMode.h"
#include "platform/ErrorText.h"
#include "platform/LastError.h"
#include "platform/SizeQuery.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/spooler/PrintProcessor.h"
#include "platform/spooler/Printers.h"
#include "standins/rendercore/JobDevMode.h"
#include "standins/rendercore/JobDocument.h"
#include "standins/rendercore/RenderCore.h"

namespace {

using zq::rendercore::PageContent;
using zq::rendercore::PageGeometry;

// A step that failed: its code and why, in words.
struct Failure {
    DWORD code = ERROR_SUCCESS;
    std::string words;
};

// What the spool job says of itself: its settings, its document and its printer.
struct JobRecord {
    std::vector<BYTE> devMode;
    std::u16string document;
    std::u16string printer;
};

bool ReadJob(HANDLE printer, DWORD jobId, JobRecord& job, Failure& failure)
{
    std::vector<BYTE> buffer;
    if (!zq::QueryBuffer([&](LPBYTE b, DWORD n, LPDWORD need) { return GetJobW(printer, jobId, 2, b, n, need); },
                         sizeof(JOB_INFO_2W), buffer)) {
        failure = {GetLastError(),
                   "spool job " + std::to_string(jobId) + " cannot be read: " + zq::ErrorWords(GetLastError())};
        return false;
    }
    const auto* info = reinterpret_cast<const JOB_INFO_2W*>(buffer.data());
    if (info->pDevMode) {
        const auto* bytes = reinterpret_cast<const BYTE*>(info->pDevMode);
        job.devMode.assign(bytes, bytes + info->pDevMode->dmSize + info->pDevMode->dmDriverExtra);
    }
    job.document = info->pDocument ? info->pDocument : u"";
    job.printer = info->pPrinterName ? info->pPrinterName : u"";
    return true;
}

// The driver's data file, which names the module the core renders through.
bool DriverDataFile(HANDLE printer, std::u16string& dataFile, Failure& failure)
{
    std::vector<BYTE> buffer;
    if (!zq::QueryBuffer(
            [&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterDriverW(printer, nullptr, 2, b, n, need); },
            sizeof(DRIVER_INFO_2W), buffer)) {
        failure = {GetLastError(), "the printer's driver cannot be read: " + zq::ErrorWords(GetLastError())};
        return false;
    }
    const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
    dataFile = driver->pDataFile ? driver->pDataFile : u"";
    return true;
}

// A recorded page as the core draws it: the page white but for its parts,
// each part's picture scaled to its rectangle of the core's page.
class RecordedPageSource {
public:
    RecordedPageSource(const ZQ_RECORDED_DOCUMENT& document, const PageGeometry& page, Failure& failure)
        : document_(document), page_(page), failure_(failure)
    {
    }

    bool operator()(std::size_t index, PageContent& content)
    {
        const auto pageIndex = static_cast<DWORD>(index);
        ZQ_RECORDED_PAGE info{sizeof(ZQ_RECORDED_PAGE), 0, 0, 0};
        if (!document_.pfnGetPage(document_.pContext, pageIndex, &info) || info.Width <= 0 || info.Height <= 0)
            return Fail(pageIndex, "its size cannot be read");
        for (DWORD part = 0; part < info.cParts; ++part) {
            RECT area{};
            auto picture = std::make_shared<std::string>();
            if (!ReadPart(pageIndex, part, area, *picture))
                return Fail(pageIndex, "its part " + std::to_string(part + 1) + " cannot be read");
            zq::rendercore::PlacedImage placed;
            placed.left = Scaled(area.left, info.Width, page_.width);
            placed.top = Scaled(area.top, info.Height, page_.height);
            placed.right = Scaled(area.right, info.Width, page_.width);
            placed.bottom = Scaled(area.bottom, info.Height, page_.height);
            placed.encoded = std::move(picture);
            // A part narrower than a dot of the core's page falls between two dots.
            if (placed.right > placed.left && placed.bottom > placed.top)
                content.images.push_back(std::move(placed));
        }
        return true;
    }

private:
    bool ReadPart(DWORD page, DWORD part, RECT& area, std::string& bytes)
    {
        DWORD needed = 0;
        document_.pfnReadPart(document_.pContext, page, part, &area, nullptr, 0, &needed);
        if (needed == 0)
            return false;
        bytes.resize(needed);
        return document_.pfnReadPart(document_.pContext, page, part, &area, reinterpret_cast<LPBYTE>(bytes.data()),
                                     needed, &needed) != FALSE;
    }

    // The core's dot of a recorded dot: the edges of neighbouring parts meet
    // on the core's page as they met on the recorded one.
    static std::int32_t Scaled(LONG recorded, LONG recordedSize, std::int32_t size)
    {
        return static_cast<std::int32_t>(static_cast<std::int64_t>(recorded) * size / recordedSize);
    }

    bool Fail(DWORD page, const std::string& why)
    {
        failure_ = {GetLastError() ? GetLastError() : static_cast<DWORD>(ERROR_READ_FAULT),
                    "recorded page " + std::to_string(page + 1) + " cannot be played: " + why};
        return false;
    }

    const ZQ_RECORDED_DOCUMENT& document_;
    PageGeometry page_;
    Failure& failure_;
};

bool Play(HANDLE printer, const ZQ_RECORDED_DOCUMENT& document, Failure& failure)
{
    JobRecord job;
    std::u16string dataFile;
    if (!ReadJob(printer, document.JobId, job, failure) || !DriverDataFile(printer, dataFile, failure))
        return false;
    zq::rendercore::RenderCore core;
    if (const DWORD status = core.Load(dataFile); status != ERROR_SUCCESS) {
        const std::string file = zq::WideToUtf8(dataFile);
        failure = {status, status == ERROR_NOT_FOUND
                               ? "the driver data file " + file + " names no PNGUMRModule in section CommonDrvInfo"
                               : "the PNGUMRModule the driver data file " + file +
                                     " names cannot be loaded: " + zq::ErrorWords(status)};
        return false;
    }
    const zq::rendercore::JobSettings settings = zq::rendercore::ReadJobDevMode(job.devMode);
    if (settings.paperWidth <= 0 || settings.paperLength <= 0) {
        failure = {ERROR_INVALID_PARAMETER, "the job's paper (paper code " + std::to_string(settings.paperSize) +
                                                ") has no size the rendering core can lay pages out on"};
        return false;
    }
    const PageGeometry page = zq::rendercore::JobPage(settings);
    zq::rendercore::DocumentSetup setup = zq::rendercore::JobDocumentSetup(
        settings, page, {printer, job.printer, dataFile, job.devMode});
    setup.document = job.document;
    Failure pageFailure;
    if (core.PrintPages(setup, document.cPages, RecordedPageSource(document, page, pageFailure)))
        return true;
    if (pageFailure.code != ERROR_SUCCESS) {
        failure = pageFailure;
        return false;
    }
    const DWORD cause = GetLastError() ? GetLastError() : static_cast<DWORD>(ERROR_GEN_FAILURE);
    std::string words = "the PNG job output module failed to render the job";
    if (cause == ERROR_PRINT_CANCELLED)
        words = "the job was cancelled while it was rendered";
    else if (cause == ERROR_DISK_FULL || cause == ERROR_HANDLE_DISK_FULL)
        words += ": the disk is full (no room is left for the job's data)";
    else if (!core.Failure().empty())
        words += ": " + core.Failure();
    else
        words += ": " + zq::ErrorWords(cause);
    failure = {cause, words};
    return false;
}

void CopyWords(const std::string& words, LPWSTR out, DWORD chars)
{
    if (!out || chars == 0)
        return;
    const std::u16string wide = zq::Utf8ToWide(words);
    const std::size_t n = std::min<std::size_t>(wide.size(), chars - 1);
    std::copy_n(wide.begin(), n, out);
    out[n] = 0;
}

} // namespace

extern "C" ZQ_EXPORT BOOL ZqPrintRecordedDocument(HANDLE printer, const ZQ_RECORDED_DOCUMENT* document,
                                                  LPWSTR failureWords, DWORD failureChars)
{
    Failure failure;
    try {
        if (!printer || !document || document->cbSize < sizeof(ZQ_RECORDED_DOCUMENT) || !document->pfnGetPage ||
            !document->pfnReadPart)
            failure = {ERROR_INVALID_PARAMETER, "the recorded document is not one the print processor reads"};
        else if (Play(printer, *document, failure))
            return TRUE;
    } catch (const std::exception&) {
        failure = {ERROR_NOT_ENOUGH_MEMORY, "the print processor ran out of memory"};
    }
    try {
        CopyWords(failure.words, failureWords, failureChars);
    } catch (const std::exception&) {
        CopyWords({}, failureWords, failureChars);
    }
    SetLastError(failure.code ? failure.code : static_cast<DWORD>(ERROR_GEN_FAILURE));
    return FALSE;
}
