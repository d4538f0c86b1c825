// zqspool print: prints files as one job through the printer's driver. The
// rendering core (the stand-in) loads the PNG job output module that the
// driver data file names, which writes the job record stream into the
// printer's spool job; when the printer's port belongs to a print monitor the
// job is then despooled through that port. Around the job the driver's
// configuration module gets the document events of an application's device
// context: it makes the job's DEVMODE and may cancel the job at its start.
// The job starts from the user's printing preferences for the printer, as an
// application's document does, and the rendering core takes the page
// settings from the job's DEVMODE.
#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include "datamgr/StoredProductLine.h"
#include "platform/DevMode.h"
#include "platform/LastError.h"
#include "platform/Module.h"
#include "platform/SizeQuery.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinSpoolDriver.h"
#include "platform/spooler/Despooler.h"
#include "platform/spooler/Monitor.h"
#include "platform/spooler/Printers.h"
#include "platform/ui/WinUser.h"
#include "standins/rendercore/DocumentPages.h"
#include "standins/rendercore/ImageDecoder.h"
#include "standins/rendercore/JobDevMode.h"
#include "standins/rendercore/JobDocument.h"
#include "standins/rendercore/RenderCore.h"
#include "tools/zqspool/Command.h"
#include "tools/zqspool/Despool.h"
#include "tools/zqspool/ForeignDevMode.h"
#include "tools/zqspool/InputFile.h"
#include "tools/zqspool/JobInterruption.h"
#include "tools/zqspool/PrintAuthentication.h"
#include "tools/zqspool/PrintOptions.h"
#include "tools/zqspool/StampPictures.h"

namespace {

using namespace zq::spool;
using zq::rendercore::DocumentSetup;
using zq::rendercore::JobSettings;
using zq::rendercore::PageContent;

constexpr char kPrintUsage[] = "print PRINTER FILE... [--keep-spool OUT] [--paper NAME] [--color color|mono] "
                               "[--quality normal|high] [--copies N] [--duplex none|long|short] [--devmode FILE] "
                               "[--auth-user NAME | --auth-cancel] [--auth-screenshot FILE]";
constexpr DWORD kDespoolChunk = 65536;
// Jobs longer than this report their progress page by page.
constexpr std::size_t kQuietPages = 3;
constexpr std::size_t kPublicDevModeBytes = 220;
// The most pages one job holds. Every page is rendered into the spool job
// before the job is queued, so a small text file of nothing but form feeds
// would otherwise keep zqspool busy for days and fill the disk with blank
// pages; the files are refused before anything is spooled.
constexpr std::size_t kMaxJobPages = 1000;

struct PrinterHandle {
    HANDLE h = nullptr;
    ~PrinterHandle()
    {
        if (h)
            ClosePrinter(h);
    }
};

// An option given more than once: which of its values would count is no
// guess to make for the user.
bool RefuseRepeatedOptions(const Options& options, std::string& error)
{
    for (std::size_t i = 0; i < options.named.size(); ++i) {
        for (std::size_t j = i + 1; j < options.named.size(); ++j) {
            if (options.named[i].first == options.named[j].first) {
                error = options.named[i].first + " is given more than once; give it once";
                return false;
            }
        }
    }
    return true;
}

// The image kind a file's name announces ("PNG", "JPEG"), or null.
const char* NamedImageKind(const std::string& file)
{
    struct Row {
        const char* extension;
        const char* kind;
    };
    static constexpr Row kRows[] = {
        {".png", "PNG"}, {".jpg", "JPEG"}, {".jpeg", "JPEG"}, {".jpe", "JPEG"}, {".jfif", "JPEG"}};
    std::string extension = std::filesystem::path(file).extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const Row& row : kRows)
        if (extension == row.extension)
            return row.kind;
    return nullptr;
}

// Why the content cannot be what the file claims to be; empty when it can.
std::string ContentMismatch(const std::string& file, std::string_view content)
{
    if (content.empty())
        return file + " is empty: there is nothing to print";
    const char* kind = NamedImageKind(file);
    if (!kind)
        return {};
    const bool matches = std::string_view(kind) == "PNG" ? zq::rendercore::IsPngData(content)
                                                         : zq::rendercore::IsJpegData(content);
    return matches ? std::string() : file + " is named as a " + kind + " image but does not hold one";
}

// The fewest pages a text file is laid out on: one for each form feed, and
// one for each page's worth of lines. Both are single bytes in UTF-8, so they
// are counted on the file's bytes, and a file far over the page limit is
// refused before laying it out would take minutes and gigabytes.
std::size_t FewestTextPages(std::string_view content, zq::rendercore::TextLayout& text,
                            const zq::rendercore::PageGeometry& page)
{
    const auto feeds = static_cast<std::size_t>(std::count(content.begin(), content.end(), '\f'));
    const auto lines = static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n'));
    const std::int32_t lineHeight = text.LineHeight(page.dpi);
    const std::int32_t linesPerPage = lineHeight > 0 ? (page.height - 2 * page.margin) / lineHeight : 0;
    return linesPerPage > 0 ? std::max(feeds, lines / static_cast<std::size_t>(linesPerPage)) : feeds;
}

std::string TooManyPages()
{
    return "the job would have more than " + std::to_string(kMaxJobPages) +
           " pages, the most zqspool prints in one job";
}

// The pages of every file, in order; false after reporting the first file
// that cannot be printed. What is wrong with a file that still prints is
// said on standard error.
bool LoadPages(const std::vector<std::string>& files, const zq::rendercore::PageGeometry& page,
               std::vector<PageContent>& pages, int& rc)
{
    zq::rendercore::TextLayout text;
    std::string error;
    for (const std::string& file : files) {
        std::vector<BYTE> bytes;
        // A file named as an image is told by its first bytes before its
        // size: one that is no such image is refused as that, not held to
        // the limit of the text it would be read as.
        std::string mismatch;
        const auto limit = [&](std::string_view first) -> std::uint64_t {
            mismatch = first.empty() ? std::string() : ContentMismatch(file, first);
            return mismatch.empty() ? zq::rendercore::FileLimitFor(first) : 0;
        };
        if (!ReadInputFile(file, limit, bytes, error)) {
            rc = Fail("print", mismatch.empty() ? error : mismatch);
            return false;
        }
        const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (const std::string mismatch = ContentMismatch(file, content); !mismatch.empty()) {
            rc = Fail("print", mismatch);
            return false;
        }
        if (!zq::rendercore::StartsAsImage(content) &&
            pages.size() + FewestTextPages(content, text, page) > kMaxJobPages) {
            rc = Fail("print: " + file, TooManyPages());
            return false;
        }
        std::string warning;
        if (!zq::rendercore::AppendFilePages(content, page, text, pages, error, &warning)) {
            rc = Fail("print: " + file, error);
            return false;
        }
        if (pages.size() > kMaxJobPages) {
            rc = Fail("print: " + file, TooManyPages());
            return false;
        }
        if (!warning.empty())
            Warn("print: " + file, warning);
    }
    return true;
}

// The printer a job goes to: its canonical name, the driver's data file and the port.
struct PrintTarget {
    PrinterHandle printer;
    std::u16string name;
    std::u16string dataFile;
    std::u16string configFile;
    std::u16string port;
    // The printer's default DEVMODE; empty when it has none.
    std::vector<BYTE> devMode;
    // The DEVMODE the job prints with; empty when it has none.
    std::vector<BYTE> jobDevMode;
};

std::size_t DevModeBytes(const DEVMODEW* devMode)
{
    return static_cast<std::size_t>(devMode->dmSize) + devMode->dmDriverExtra;
}

// The words for a print whose printer was deleted as it started, before any
// of its job was spooled; empty while the printer is there.
std::string DeletedAtStart(const std::u16string& printer)
{
    std::u16string name = printer;
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (OpenPrinterW(name.data(), &h, &defaults)) {
        ClosePrinter(h);
        return {};
    }
    if (GetLastError() != ERROR_INVALID_PRINTER_NAME)
        return {};
    return "printer " + OneLineField(Narrow(printer)) + " was deleted as the job started; nothing of it was spooled";
}

// Fails the print with the words for a deleted printer when that is why the
// step failed, else with the step's own words.
int FailAtStart(const std::string& what, const std::u16string& printer, const std::string& words)
{
    const std::string deleted = DeletedAtStart(printer);
    return Fail(what, deleted.empty() ? words : deleted);
}

bool OpenTarget(const std::string& printerArg, PrintTarget& target, int& rc)
{
    if (printerArg.empty()) {
        rc = Fail("print", kEmptyPrinterName);
        return false;
    }
    std::u16string wideName = Wide(printerArg);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterW(wideName.data(), &target.printer.h, &defaults)) {
        rc = FailCode("print: " + printerArg, GetLastError());
        return false;
    }
    HANDLE h = target.printer.h;
    std::vector<BYTE> driverInfo, printerInfo;
    if (!zq::PrinterNameOfHandle(h, target.name) ||
        !zq::QueryBuffer([h](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterDriverW(h, nullptr, 2, b, n, need); },
                         sizeof(DRIVER_INFO_2W), driverInfo) ||
        !zq::QueryBuffer([h](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(h, 2, b, n, need); },
                         sizeof(PRINTER_INFO_2W), printerInfo)) {
        rc = FailAtStart("print: " + printerArg, target.name.empty() ? wideName : target.name,
                         ErrorText(GetLastError()));
        return false;
    }
    const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(driverInfo.data());
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(printerInfo.data());
    target.dataFile = driver->pDataFile ? driver->pDataFile : u"";
    target.configFile = driver->pConfigFile ? driver->pConfigFile : u"";
    target.port = info->pPortName ? info->pPortName : u"";
    if (info->pDevMode) {
        const auto* bytes = reinterpret_cast<const BYTE*>(info->pDevMode);
        target.devMode.assign(bytes, bytes + DevModeBytes(info->pDevMode));
    }
    return true;
}

// A --devmode file: a DEVMODE whose dmSize and dmDriverExtra lie within the
// file; false with the reason.
bool ReadPrintDevMode(const std::string& file, std::vector<BYTE>& devMode, std::string& error)
{
    if (!zq::spool::ReadDevModeFile(file, devMode, error))
        return false;
    const std::size_t declared = DevModeBytes(reinterpret_cast<const DEVMODEW*>(devMode.data()));
    if (declared < kPublicDevModeBytes) {
        error = file + " is not a DEVMODE: its dmSize and dmDriverExtra give " + std::to_string(declared) +
                " bytes of the " + std::to_string(devMode.size()) + " it holds";
        return false;
    }
    devMode.resize(declared);
    return true;
}

// The document events of the device context an application prints through,
// sent to DrvDocumentEvent of the driver's configuration module on a printer
// handle of their own. A driver without that module or export has no events
// and prints as before.
class DeviceContextEvents {
public:
    DeviceContextEvents(const std::u16string& printerName, const std::u16string& configFile)
    {
        std::u16string name = printerName;
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
        if (configFile.empty() || !OpenPrinterW(name.data(), &printer_.h, &defaults))
            return;
        module_.reset(LoadLibraryW(configFile.c_str()));
        if (!module_ || !zq::BindProc(module_.get(), "DrvDocumentEvent", event_))
            event_ = nullptr;
    }
    ~DeviceContextEvents() { Send(DOCUMENTEVENT_CREATEDCPOST, sizeof(devMode_), &devMode_); }
    DeviceContextEvents(const DeviceContextEvents&) = delete;
    DeviceContextEvents& operator=(const DeviceContextEvents&) = delete;

    // CreateDCPre: the driver's DEVMODE for the application's, or null when
    // the driver leaves the application's in place.
    const DEVMODEW* CreateDC(const std::u16string& device, DEVMODEW* application)
    {
        std::u16string deviceName = device;
        DOCEVENT_CREATEDCPRE create{nullptr, deviceName.data(), application, FALSE};
        if (Send(DOCUMENTEVENT_CREATEDCPRE, sizeof(create), &create, sizeof(devMode_), &devMode_) !=
            DOCUMENTEVENT_SUCCESS)
            devMode_ = nullptr;
        return devMode_;
    }
    // StartDocPre: false when the driver cancels the job.
    bool StartDoc() { return Send(DOCUMENTEVENT_STARTDOCPRE, 0, nullptr) != DOCUMENTEVENT_FAILURE; }
    void JobStarted(DWORD jobId) { Send(DOCUMENTEVENT_STARTDOCPOST, sizeof(jobId), &jobId); }
    void EndingDoc() { Send(DOCUMENTEVENT_ENDDOCPRE, 0, nullptr); }
    void EndedDoc() { Send(DOCUMENTEVENT_ENDDOCPOST, 0, nullptr); }
    void AbortedDoc() { Send(DOCUMENTEVENT_ABORTDOC, 0, nullptr); }

private:
    using EventFn = INT(HANDLE, HDC, INT, ULONG, void*, ULONG, void*);

    INT Send(INT escape, ULONG inSize, void* in, ULONG outSize = 0, void* out = nullptr)
    {
        return event_ ? event_(printer_.h, nullptr, escape, inSize, in, outSize, out) : DOCUMENTEVENT_UNSUPPORTED;
    }

    struct ModuleFreer {
        void operator()(HMODULE module) const { FreeLibrary(module); }
    };

    PrinterHandle printer_;
    std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFreer> module_;
    EventFn* event_ = nullptr;
    DEVMODEW* devMode_ = nullptr;
};

std::string DocumentName(const std::vector<std::string>& files)
{
    std::string name;
    for (const std::string& file : files)
        name += (name.empty() ? "" : ", ") + std::filesystem::path(file).filename().string();
    return name;
}

// Whether the file system of the machine's spool has (nearly) no room left:
// a rendering that failed there failed for want of it.
bool SpoolFull()
{
    constexpr unsigned long long kNearlyFullBytes = 64 * 1024;
    struct statvfs fs {};
    try {
        if (::statvfs(zq::MachineStatePath("spool").c_str(), &fs) != 0)
            return false;
    } catch (const std::exception&) {
        return false;
    }
    return static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < kNearlyFullBytes;
}

// A job cancelled before it was sent, in words.
std::string SpooledJobCancelled(const std::string& cancelled)
{
    return cancelled + " while it was spooled; nothing of it was sent";
}

// Renders the pages into a new spool job of the printer; the job id, or 0
// after the job was abandoned (or interrupted).
DWORD SpoolPages(HANDLE printer, const std::u16string& printerName, const std::u16string& document,
                 const DocumentSetup& setup, zq::rendercore::RenderCore& core, const std::vector<PageContent>& pages,
                 DeviceContextEvents& events, JobInterruption& interruption, std::string& error)
{
    std::u16string doc = document;
    std::u16string datatype = u"RAW";
    DOC_INFO_1W info{doc.data(), nullptr, datatype.data()};
    DWORD jobId = 0;
    {
        auto lock = interruption.Lock();
        jobId = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info));
        if (jobId != 0)
            interruption.Hold(printerName, jobId);
    }
    if (jobId == 0) {
        const DWORD cause = GetLastError();
        const std::string deleted = cause == ERROR_PRINTER_DELETED ? DeletedAtStart(printerName) : std::string();
        error = deleted.empty() ? "cannot start a spool job: " + ErrorText(cause) : deleted;
        return 0;
    }
    events.JobStarted(jobId);
    const unsigned long fullBefore = zq::platform::DiskFullCount();
    const bool progress = pages.size() > kQuietPages;
    const bool rendered = core.PrintPages(
        setup, pages,
        [progress](std::size_t done, std::size_t total) {
            if (progress)
                ErrorLine("print: page " + std::to_string(done) + " of " + std::to_string(total));
        },
        [&interruption] { return interruption.Requested(); });
    // A job cancelled while it is written takes no more bytes, which ends
    // the rendering; who cancelled it is read before the job is removed.
    std::string cancelled = CancelledJobText(printerName, jobId);
    if (!rendered || !cancelled.empty()) {
        // Looked at before the job's file is removed, which makes room again.
        const DWORD cause = GetLastError();
        // A write that ran out of room anywhere in the rendering (the spool
        // job, a page's file) is why, whatever the error it left on the way up.
        const bool full = cause == ERROR_DISK_FULL || cause == ERROR_HANDLE_DISK_FULL ||
                          zq::platform::DiskFullCount() != fullBefore || SpoolFull();
        events.AbortedDoc();
        AbortPrinter(printer);
        interruption.Release();
        if (!cancelled.empty()) {
            error = SpooledJobCancelled(cancelled);
            return 0;
        }
        error = "the PNG job output module failed to render the job";
        if (full)
            error += ": the disk is full (no room is left for the job's data)";
        else if (!core.Failure().empty())
            error += ": " + core.Failure();
        return 0;
    }
    events.EndingDoc();
    if (!EndDocPrinter(printer)) {
        const DWORD cause = GetLastError();
        zq::DeleteSpoolJob(printerName, jobId);
        interruption.Release();
        error = cause == ERROR_PRINT_CANCELLED ? SpooledJobCancelled("job " + std::to_string(jobId) + " was cancelled")
                                               : "cannot finish the spool job: " + ErrorText(cause);
        return 0;
    }
    events.EndedDoc();
    return jobId;
}

// The print monitor that takes the port's jobs; empty for the spooler's own
// ports, where a job stays queued.
std::u16string DespoolingMonitor(const PrintTarget& target) { return zq::DespoolingMonitor(target.port); }

// Hands the spooled job on: through the port's monitor when it has one (the
// job then leaves the queue whatever the monitor answered), else it stays queued.
int Deliver(const PrintTarget& target, DWORD jobId, const std::u16string& document, const std::vector<BYTE>& stream,
            std::size_t pageCount, JobInterruption& interruption)
{
    const std::u16string monitorName = DespoolingMonitor(target);
    if (monitorName.empty()) {
        interruption.Release();
        std::printf("spooled %zu page(s) on %s as job %u; port %s has no print monitor to take it\n", pageCount,
                    Narrow(target.name).c_str(), jobId, Narrow(target.port).c_str());
        return 0;
    }
    const DespoolRequest request{
        "print: " + Narrow(target.port), monitorName, target.port, target.name, jobId, document, kDespoolChunk};
    if (int rc = DespoolJob(request, stream, interruption); rc != 0)
        return rc;
    std::printf("printed %zu page(s) on %s through port %s (job %u)\n", pageCount, Narrow(target.name).c_str(),
                Narrow(target.port).c_str(), jobId);
    return 0;
}

// CreateDCPre with the document's DEVMODE; the job's handle then carries the
// DEVMODE the driver made of it, or the document's when it made none. A job
// without either prints with the rendering core's defaults.
bool OpenDeviceContext(DeviceContextEvents& events, std::vector<BYTE>& document, PrintTarget& target, int& rc)
{
    auto* documentDevMode = document.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(document.data());
    const DEVMODEW* jobDevMode = events.CreateDC(target.name, documentDevMode);
    if (!jobDevMode)
        jobDevMode = documentDevMode;
    if (!jobDevMode)
        return true;
    PrinterHandle job;
    PRINTER_DEFAULTSW defaults{nullptr, const_cast<DEVMODEW*>(jobDevMode), PRINTER_ACCESS_USE};
    if (!OpenPrinterW(target.name.data(), &job.h, &defaults)) {
        rc = FailAtStart("print: " + Narrow(target.name), target.name, ErrorText(GetLastError()));
        return false;
    }
    std::swap(target.printer.h, job.h);
    const auto* bytes = reinterpret_cast<const BYTE*>(jobDevMode);
    target.jobDevMode.assign(bytes, bytes + DevModeBytes(jobDevMode));
    return true;
}

// DocumentPropertiesW as an application calls it without a dialog: the
// driver's DEVMODE of a document, made from `in`, or without it from the
// user's printing preferences for the printer; false when the driver has no
// say (the printer's driver has no configuration module).
bool DriverDocumentDevMode(PrintTarget& target, DEVMODEW* in, std::vector<BYTE>& out)
{
    HANDLE h = target.printer.h;
    const LONG size = DocumentPropertiesW(nullptr, h, target.name.data(), nullptr, nullptr, 0);
    if (size < static_cast<LONG>(kPublicDevModeBytes))
        return false;
    std::vector<BYTE> record(static_cast<std::size_t>(size));
    auto* devMode = reinterpret_cast<DEVMODEW*>(record.data());
    const DWORD mode = in ? DM_IN_BUFFER | DM_OUT_BUFFER : DM_OUT_BUFFER;
    if (DocumentPropertiesW(nullptr, h, target.name.data(), devMode, in, mode) != IDOK ||
        DevModeBytes(devMode) > record.size())
        return false;
    record.resize(DevModeBytes(devMode));
    out = std::move(record);
    return true;
}

// The user's printing preferences for the printer as an application's
// document gets them; the printer's DEVMODE when the driver has no say.
std::vector<BYTE> DocumentDevMode(PrintTarget& target)
{
    std::vector<BYTE> document;
    return DriverDocumentDevMode(target, nullptr, document) ? document : target.devMode;
}

// Hands the public fields the command line changed to the driver, which
// merges them into its own settings as it does an application's; the
// document stays as it is when the driver has no say.
void MergeIntoDriverSettings(PrintTarget& target, std::vector<BYTE>& document)
{
    std::vector<BYTE> merged;
    if (DriverDocumentDevMode(target, reinterpret_cast<DEVMODEW*>(document.data()), merged))
        document = std::move(merged);
}

// The answer to the print-time authentication dialog: --auth-user,
// --auth-cancel (the one option without a value) and --auth-screenshot.
bool ReadAuthenticationAnswer(const Options& options, AuthenticationAnswer& answer, std::string& error)
{
    if (const auto* user = options.Find("--auth-user")) {
        if (user->empty()) {
            error = "--auth-user needs a name";
            return false;
        }
        answer.user = Wide(*user);
    }
    if (answer.cancel && !answer.user.empty()) {
        error = "--auth-user and --auth-cancel exclude each other";
        return false;
    }
    if (const auto* file = options.Find("--auth-screenshot"))
        answer.screenshot = *file;
    return true;
}

// Takes the value-less --auth-cancel out of the words.
Args WithoutFlag(const Args& args, const std::string& flag, bool& found)
{
    Args rest;
    for (const std::string& word : args) {
        if (word == flag)
            found = true;
        else
            rest.push_back(word);
    }
    return rest;
}

int RunPrint(const Args& given)
{
    JobInterruption interruption;
    AuthenticationAnswer answer;
    Args args = WithoutFlag(given, "--auth-cancel", answer.cancel);
    Options options;
    std::string bad;
    if (!ParseOptions(args,
                      {"--keep-spool", "--paper", "--color", "--quality", "--copies", "--duplex", "--devmode",
                       "--auth-user", "--auth-screenshot"},
                      options, bad) ||
        options.positional.size() < 2)
        return Fail("print", bad.empty() ? CommandUsage("print") : bad);
    if (!RefuseRepeatedOptions(options, bad) || !CheckPageOptionValues(options, bad) ||
        !ReadAuthenticationAnswer(options, answer, bad))
        return Fail("print", bad);
    std::vector<BYTE> givenDevMode;
    if (const auto* file = options.Find("--devmode"); file && !ReadPrintDevMode(*file, givenDevMode, bad))
        return Fail("print", bad);

    const std::string& printerArg = options.positional[0];
    PrintTarget target;
    int rc = 0;
    if (!OpenTarget(printerArg, target, rc))
        return rc;
    zq::rendercore::RenderCore core;
    if (DWORD status = core.Load(target.dataFile); status != ERROR_SUCCESS)
        return Fail("print: " + printerArg, "the driver data file " + Narrow(target.dataFile) +
                                                " names no usable PNGUMRModule: " + ErrorText(status));

    // The driver keeps only the public fields of a private part its line
    // cannot take, as of a record that has none: the user is told what the
    // job's settings are made of.
    if (const WORD line = DataMgr::StoredProductLine(target.printer.h); !givenDevMode.empty() && line != 0) {
        std::string why = PrivatePartProblem(givenDevMode, static_cast<ConvDev::ProductLine>(line));
        if (why.empty())
            why = PublicPartOnly(givenDevMode);
        if (!why.empty())
            Warn("print: " + printerArg, *options.Find("--devmode") + ": " + why +
                                             "; the printer's driver keeps only its public fields and takes the "
                                             "rest from the printing preferences of " +
                                             printerArg);
    }
    // The document's settings: the --devmode file, else the user's printing
    // preferences; then what the command line names.
    std::vector<BYTE> settingsDevMode = givenDevMode.empty() ? DocumentDevMode(target) : givenDevMode;
    bool changed = false;
    // The driver is asked for its papers only when one is to be chosen.
    const auto papers = options.Find("--paper") ? PrinterPapers(target.printer.h, target.name, target.configFile)
                                                : std::vector<PrinterPaper>();
    if (!ApplyPageOptions(options, target.name, papers, settingsDevMode, changed, bad))
        return Fail("print: " + printerArg, bad);
    if (changed)
        MergeIntoDriverSettings(target, settingsDevMode);

    DeviceContextEvents events(target.name, target.configFile);
    if (!OpenDeviceContext(events, settingsDevMode, target, rc))
        return rc;
    const JobSettings settings = zq::rendercore::ReadJobDevMode(target.jobDevMode);
    if (settings.paperWidth <= 0 || settings.paperLength <= 0)
        return Fail("print: " + printerArg, "the job's paper (paper code " + std::to_string(settings.paperSize) +
                                                ") has no size the rendering core can lay pages out on");
    if (const std::string warning = UnofferedPaperWarning(
            givenDevMode, PrinterPapers(target.printer.h, target.name, target.configFile), settings.paperSize,
            settings.paperWidth, settings.paperLength);
        !warning.empty())
        Warn("print: " + printerArg, *options.Find("--devmode") + ": " + warning);
    // So is each other public field of the record that names a value the
    // printer does not take, which the driver replaced.
    if (!givenDevMode.empty()) {
        for (const std::string& warning : OutOfRangeFieldWarnings(
                 givenDevMode, PrinterFieldsTaken(target.printer.h, target.name, target.configFile), target.jobDevMode))
            Warn("print: " + printerArg, *options.Find("--devmode") + ": " + warning);
    }
    // A quality the command line asks for that the job's other settings rule
    // out (the ink printer's banner prints in Draft quality at 300 dpi only)
    // is replaced by the driver, as a field of a record is.
    if (const std::string* quality = options.Find("--quality"); quality && settings.highQuality != (*quality == "high"))
        Warn("print: " + printerArg,
             "--quality " + *quality + ": the printer's settings for this job do not take that quality, which the " +
                 "driver replaced; the job prints in " + (settings.highQuality ? "high" : "normal") + " quality at " +
                 std::to_string(settings.dpiX) + " x " + std::to_string(settings.dpiY) + " dpi");
    // A picture stamp whose picture cannot be loaded draws nothing: the job
    // prints without it, and the user is told.
    for (const std::string& warning : StampsWithoutPicture(target.printer.h, target.jobDevMode))
        Warn("print: " + printerArg, warning);
    const zq::rendercore::PageGeometry page = zq::rendercore::JobPage(settings);
    const std::vector<std::string> files(options.positional.begin() + 1, options.positional.end());
    std::vector<PageContent> pages;
    if (!LoadPages(files, page, pages, rc))
        return rc;
    if (interruption.Requested())
        return interruption.Finish("print");
    PrintAuthentication authentication(answer);
    if (!events.StartDoc()) {
        if (!authentication.Shown())
            return FailAtStart("print: " + printerArg, target.name,
                               "the printer's driver cancelled the job at its start: its settings store cannot be "
                               "reached or its authentication dialog cannot be shown");
        const std::string& why = authentication.Failure();
        return Fail("print: " + printerArg, "authentication cancelled" + (why.empty() ? "" : ": " + why));
    }
    if (answer.Given() && !authentication.Shown())
        Warn("print: " + printerArg, "the printer asked for no authentication");
    const std::u16string document = Wide(DocumentName(files));
    std::string error;
    DocumentSetup setup = zq::rendercore::JobDocumentSetup(
        settings, page, {target.printer.h, target.name, target.dataFile, target.jobDevMode});
    setup.document = document;
    const DWORD jobId = SpoolPages(target.printer.h, target.name, document, setup, core, pages, events, interruption,
                                   error);
    if (interruption.Requested())
        return interruption.Finish("print");
    if (jobId == 0)
        return Fail("print: " + printerArg, error);
    // The job's bytes are read back only for a copy or a monitor: a queued
    // job of a few pages at high quality holds tens of megabytes.
    const auto* keep = options.Find("--keep-spool");
    const bool despooled = !DespoolingMonitor(target).empty();
    // The job is this program's to send from now on (see DespoolJob).
    if (despooled)
        zq::SetSpoolJobStatus(target.name, jobId, JOB_STATUS_PRINTING, 0);
    std::vector<BYTE> stream;
    DWORD status = ERROR_SUCCESS;
    if ((keep || despooled) && (status = zq::ReadSpoolJobBytes(target.name, jobId, stream)) != ERROR_SUCCESS) {
        // A job cancelled between its spooling and its sending is gone.
        const std::string cancelled = CancelledJobText(target.name, jobId);
        zq::DeleteSpoolJob(target.name, jobId);
        interruption.Release();
        if (!cancelled.empty())
            return Fail("print: " + printerArg, cancelled + " before it was sent; nothing of it was sent");
        return FailCode("print: reading spool job " + std::to_string(jobId), status);
    }
    if (std::string reason; keep && !WriteOutputFile(*keep, stream, reason)) {
        // Nothing goes on to the printer that the caller asked to keep and could not.
        zq::DeleteSpoolJob(target.name, jobId);
        interruption.Release();
        return Fail("print", reason);
    }
    return Deliver(target, jobId, document, stream, pages.size(), interruption);
}

const GroupRegistrar kPrint("print", {
                                         {"print",
                                          kPrintUsage,
                                          "prints PNG, JPEG and UTF-8 text files as one job on the printer",
                                          RunPrint,
                                          true,
                                          {{"--keep-spool", "OUT"},
                                           {"--paper", "NAME"},
                                           {"--color", "color|mono"},
                                           {"--quality", "normal|high"},
                                           {"--copies", "N"},
                                           {"--duplex", "none|long|short"},
                                           {"--devmode", "FILE"},
                                           {"--auth-user", "NAME"},
                                           {"--auth-cancel"},
                                           {"--auth-screenshot", "FILE"}}},
                                     });

} // namespace
