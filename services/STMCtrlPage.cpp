/*
 * Turns a printer's monitor information record into the program path and arguments of a numbered
 * monitor action, and starts that program. LoadMonitorInfo has to run first: it has the base class
 * read the printer, then leaves the relocated record in record_ and the library's answer in
 * infoResult_. BuildMonitorCommandLine refuses to work unless that answer is kInfoOk; it takes
 * programs and names from the record and the printer information, and puts the arguments on the
 * command line or in a temporary file. LaunchMonitor joins the builder to the process start.
 */
#include "services/STMCtrlPage.h"

#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/Process.h"
#include "platform/Time.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "services/CommonHelpers.h"
#include "services/FilePath.h"
#include "services/FilePathManagerPage.h"
#include "services/JobInfo.h"
#include "services/LightFilePathManager.h"
#include "services/STMMonitorRecord.h"

#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace CommuUtil {

namespace {

constexpr size_t kPtr = sizeof(void*);
constexpr int kPointerCount = 8;
// The flag is the second of the two DWORDs behind the eight pointers: at 68 with 8-byte pointers,
// so it ends exactly at the 72-byte minimum below.
constexpr size_t kJobBlockFlagOffset = kPointerCount * kPtr + 4;
constexpr DWORD kPageRecordMinBytes = kPointerCount * kPtr + 8;
constexpr DWORD kMonitorInfoKindPage = 4;
constexpr int kInfoOk = 1;
constexpr DWORD kPageLineChars = 384;
constexpr DWORD kUserNameChars = 257;
constexpr DWORD kComputerNameChars = 16;
constexpr ArgumentFileKind kPageArgumentFile{u"ZQA", MAX_PATH, false, true};
constexpr std::int64_t kFileTimeTicksPerMinute = 600000000;

std::u16string OrEmpty(LPCWSTR text) { return text != nullptr ? text : u""; }

// The names an action puts between quotation marks, on its command line or
// in its argument file.
enum QuotedName : unsigned {
    kQuotesPrinter = 1,
    kQuotesDriver = 2,
    kQuotesPort = 4,
    kQuotesIdentifier = 8,
    kQuotesModel = 16,
};

// Picks the names to check for an action, and has to agree with the quoting in
// BuildMonitorCommandLine. Action 6 leaves out the port because its argument file has no /O line.
// The job texts of action 8 are checked separately, once they are collected.
unsigned QuotedNames(int action)
{
    switch (action) {
    case 2: return kQuotesPrinter;
    case 3:
    case 4: return kQuotesIdentifier;
    case 6: return kQuotesPrinter | kQuotesDriver | kQuotesModel;
    default: // 0, 1, 7 and 8
        return kQuotesPrinter | kQuotesDriver | kQuotesPort | kQuotesModel;
    }
}

std::u16string ComputerNameText()
{
    std::vector<WCHAR> name(kComputerNameChars);
    DWORD size = static_cast<DWORD>(name.size());
    if (!GetComputerNameW(name.data(), &size)) {
        if (GetLastError() != ERROR_BUFFER_OVERFLOW)
            return {};
        // On overflow, size holds the length Windows needs, so the second try has room.
        name.assign(size + 1, u'\0');
        if (!GetComputerNameW(name.data(), &size))
            return {};
    }
    return name.data();
}

// The submitted time as local time with its bias; the current UTC time when
// the conversion fails, the time as given with bias 0 without zone data.
SYSTEMTIME LocalSubmitted(const SYSTEMTIME& submitted, LONG& bias)
{
    TIME_ZONE_INFORMATION zone{};
    if (GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) {
        bias = 0;
        return submitted;
    }
    bias = zone.Bias;
    FILETIME utc{};
    SYSTEMTIME local{};
    if (SystemTimeToFileTime(&submitted, &utc)) {
        std::uint64_t ticks = (std::uint64_t{utc.dwHighDateTime} << 32) | utc.dwLowDateTime;
        // Bias is UTC minus local time in minutes, so it is subtracted: a bias of -60 adds
        // 36,000,000,000 ticks of 100 ns, one hour. The signed product becomes unsigned here, and
        // wrap-around arithmetic still gives the right sum.
        ticks -= static_cast<std::int64_t>(bias) * kFileTimeTicksPerMinute;
        FILETIME shifted{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
        if (FileTimeToSystemTime(&shifted, &local))
            return local;
    }
    GetSystemTime(&local);
    return local;
}

} // namespace

CSTMCtrlPage::CSTMCtrlPage() = default;
CSTMCtrlPage::~CSTMCtrlPage() = default;

// TRUE does not mean that a monitor exists: it is also returned without a library, without a
// usable block or with an answer other than kInfoOk, and InfoResult() tells these apart from
// success. FALSE is left for a failed Initialize, a record that cannot be copied, and exceptions.
BOOL CSTMCtrlPage::LoadMonitorInfo(HANDLE printer)
{
    try {
        if (!Initialize(printer))
            return FALSE;
        // Reset before the lookups, so that an early return does not leave the kInfoOk of an
        // earlier load standing.
        infoResult_ = 0;
        FileUtil::CFilePathManagerPage paths;
        WCHAR library[MAX_PATH] = {};
        if (!MonitorInfoLibraryPath(paths, DataFile(), library, MAX_PATH))
            return TRUE; // no monitor: the builder sees the information result
        // A record too short for its eight entries and two values is not read.
        MonitorInfoAnswer answer = QueryMonitorInfo(library, PrinterName(), DriverName(), kMonitorInfoKindPage,
                                                    kPageRecordMinBytes);
        if (!answer.block)
            return TRUE;
        infoResult_ = answer.result;
        if (answer.result != kInfoOk)
            return TRUE;
        // The pointers open the record, at 0, 8 and so on up to 56 with 8-byte pointers. They
        // still point into answer.block, which is freed on return, hence the relocated copy.
        size_t offsets[kPointerCount] = {};
        for (int i = 0; i < kPointerCount; ++i)
            offsets[i] = i * kPtr;
        auto copy = CopyMonitorRecord(answer.block.get(), answer.size, offsets, kPointerCount);
        if (!copy) {
            infoResult_ = 0;
            return FALSE;
        }
        record_ = std::move(copy);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

// Entries count from 1: with 8-byte pointers Entry(1) reads offset 0 and Entry(8) offset 56. The
// text lies inside record_ and is gone once another load replaces the record.
LPCWSTR CSTMCtrlPage::Entry(int pointerIndex) const
{
    return MonitorRecordText(record_.get(), (pointerIndex - 1) * kPtr);
}

BOOL CSTMCtrlPage::CollectJobFields(HANDLE printer, DWORD jobId, JobFields& fields)
{
    JOB_INFO_2W* record = nullptr;
    if (GetJobInfo2(printer, jobId, &record) != S_OK)
        return FALSE;
    const std::unique_ptr<JOB_INFO_2W, void (*)(JOB_INFO_2W*)> job(record, FreeJobInfo2);
    fields.machine = OrEmpty(job->pMachineName);
    if (fields.machine.empty())
        fields.machine = u"\\\\" + ComputerNameText();
    // Unlike an empty machine name, an empty user name is kept; the current user steps in for a
    // null pointer.
    if (job->pUserName != nullptr) {
        fields.user = job->pUserName;
    } else {
        WCHAR user[kUserNameChars] = {};
        DWORD size = kUserNameChars;
        if (GetUserNameW(user, &size))
            fields.user = user;
    }
    fields.document = OrEmpty(job->pDocument);
    fields.jobId = zq::FormatWide(u"%ld", static_cast<long>(job->JobId));
    LONG bias = 0;
    const SYSTEMTIME local = LocalSubmitted(job->Submitted, bias);
    std::unique_ptr<char[]> stamp(FormatTimeStampWithZone(local, bias));
    if (!stamp)
        return FALSE;
    fields.time = zq::AnsiToWide(stamp.get());
    return TRUE;
}

// Either buffer may be null, but not both. The path is copied before the arguments, so after FALSE
// the program buffer may already be filled and must not be used.
BOOL CSTMCtrlPage::BuildMonitorCommandLine(LPWSTR program, DWORD programChars, LPWSTR arguments, DWORD argumentChars,
                                           int action, HANDLE printer, const DWORD* jobId)
{
    try {
        if ((program == nullptr && arguments == nullptr) || !IsInitialized() || infoResult_ != kInfoOk || !record_)
            return FALSE;
        // Leaves 0 to 4 and 6 to 8; the switches and the kClosing index below rely on this.
        if (action < 0 || action == 5 || action > 8)
            return FALSE;
        FileUtil::CFilePathManagerPage paths;
        if (!paths.Initialize(nullptr, DataFile(), nullptr, 0))
            return FALSE;
        const PRINTER_INFO_2W* info = PrinterInfo();
        const std::u16string name = OrEmpty(info->pPrinterName);
        const std::u16string driver = OrEmpty(info->pDriverName);
        const std::u16string port = OrEmpty(info->pPortName);
        const std::u16string identifier = OrEmpty(Entry(1));
        const std::u16string model = OrEmpty(Entry(6));
        const unsigned quoted = QuotedNames(action);
        const std::pair<unsigned, const std::u16string*> names[] = {{kQuotesPrinter, &name},
                                                                    {kQuotesDriver, &driver},
                                                                    {kQuotesPort, &port},
                                                                    {kQuotesIdentifier, &identifier},
                                                                    {kQuotesModel, &model}};
        // A quotation mark inside a name would end its argument early and turn the rest into
        // further switches, so the action is refused before any file is written.
        for (const auto& [bit, text] : names)
            if ((quoted & bit) && !Quotable(*text))
                return FALSE;
        const std::u16string folder = OrEmpty(Entry(8)) + u"\\";
        std::u16string path;
        switch (action) {
        case 0:
        case 2:
        case 7: path = folder + OrEmpty(Entry(2)); break;
        case 1:
        case 6: path = folder + OrEmpty(Entry(3)); break;
        case 8:
            if (MonitorRecordDword(record_.get(), kJobBlockFlagOffset) != 1)
                return FALSE;
            path = folder + OrEmpty(Entry(4));
            break;
        default: { // 3, 4: beside the INI file, and never above it
            WCHAR iniFolder[MAX_PATH] = {};
            const std::u16string relative = OrEmpty(Entry(5));
            if (FileUtil::ClimbsOut(relative.c_str()) ||
                !paths.GetFolder(FilePathIds::IniFile, iniFolder, MAX_PATH, nullptr))
                return FALSE;
            path = std::u16string(iniFolder) + relative;
        }
        }
        std::u16string args;
        switch (action) {
        case 2: args = u" /P " + Quoted(name) + u" /V\n"; break;
        case 3:
        case 4: args = u" /I:" + Quoted(identifier) + u"\n" + (action == 4 ? u"/NP\n" : u""); break;
        case 8: {
            JobFields job;
            // Action 8 is the one that reads jobId; the others accept null.
            if (jobId == nullptr || !CollectJobFields(printer, *jobId, job))
                return FALSE;
            for (const std::u16string* text : {&job.machine, &job.user, &job.document})
                if (!Quotable(*text))
                    return FALSE;
            args = u" /P " + Quoted(name) + u" /D " + Quoted(driver) + u" /O " + Quoted(port) + u" /M " +
                   Quoted(model) + u" /BE /BH " + Quoted(job.machine) + u" /BU " + Quoted(job.user) + u" /BD " +
                   Quoted(job.document) + u" /BI " + Quoted(job.jobId) + u" /BTM " + Quoted(job.time) + u" /MON";
            break;
        }
        default: { // 0, 1, 6, 7 read their arguments from a file
            std::u16string text = u"/P " + Quoted(name) + u"\n/D " + Quoted(driver) + u"\n";
            if (action != 6)
                text += u"/O " + Quoted(port) + u"\n";
            text += u"/M " + Quoted(model) + u"\n";
            // Indexed by action. The default branch is reached with 0, 1, 6 and 7, so the null
            // entries for 2 to 5 are not read.
            static constexpr const char16_t* kClosing[] = {
                u"/DLG\n", u"/E\n", nullptr, nullptr, nullptr, nullptr, u"/COU\n", u"/I \"TAB02\"\n/SUB \"PAGE01\"\n"};
            text += kClosing[action];
            // The file is closed by the time its path comes back, so the monitor can open it
            // although it was written without sharing.
            const std::u16string file = WriteArgumentFile(text, kPageArgumentFile);
            if (file.empty())
                return FALSE;
            args = u" /F " + Quoted(file);
        }
        }
        return CopyOut(path, program, programChars) && CopyOut(args, arguments, argumentChars);
    } catch (...) {
        return FALSE;
    }
}

// A path or argument line of 384 characters or more has no room for its NUL; the builder then
// fails and nothing is started.
BOOL CSTMCtrlPage::LaunchMonitor(int action, DWORD jobId)
{
    if (infoResult_ != kInfoOk)
        return FALSE;
    WCHAR program[kPageLineChars] = {};
    WCHAR arguments[kPageLineChars] = {};
    if (!BuildMonitorCommandLine(program, kPageLineChars, arguments, kPageLineChars, action, Printer(), &jobId))
        return FALSE;
    return StartProcess(program, kPageLineChars, arguments, kPageLineChars, SW_SHOW);
}

} // namespace CommuUtil
