/*
 * Keeps a private copy of a printer's monitor record and turns a numbered action into a program
 * path, a command line and, for some actions, an argument file. LoadMonitorInfo or
 * AdoptMonitorInfo has to succeed first, since command building needs both infoResult_ and
 * record_. LaunchMonitor starts what was built, while GetPrinterUsage uses the same builder to
 * find a library and calls into it. The on/off setting is separate: it lives in printer data, with
 * a registry value as fallback, and ResolveSTMSetting ties its readers and writers together.
 * Exceptions inside the guarded methods end as a plain failure.
 */
#include "services/STMCtrlInk.h"

#include "platform/AccessRights.h"
#include "platform/FileApi.h"
#include "platform/Handles.h"
#include "platform/LastError.h"
#include "platform/Module.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "services/DllModule.h"
#include "services/FilePath.h"
#include "services/FilePathManagerInk.h"
#include "services/JobInfo.h"
#include "services/LaunchChecks.h"
#include "services/STMMonitorRecord.h"
#include "services/ZQRegCtrl.h"

#include <cstring>
#include <new>
#include <string>

namespace CommuUtil {

namespace {

constexpr size_t kPtr = sizeof(void*);
// With 8-byte pointers the u32 is at 48, pointer 7 at 52 and pointer 8 at 60, so the record ends
// at 68, which is kStmMonitorInfoMinBytes. With 4-byte pointers the same sum gives 24, 28, 32 and
// 36. Pointers 7 and 8 follow the u32 without padding, so on 64-bit they are not aligned and a
// plain struct would not match this layout.
constexpr size_t kVariantOffset = 6 * kPtr;
constexpr int kInfoOk = 1;
constexpr int kInfoNoSwitchWrite = -2;
constexpr WCHAR kSettingValue[] = u"STMSetting";
constexpr WCHAR kDefaultSettingValue[] = u"Def_STM";
constexpr WCHAR kPrinterKeyRoot[] = u"SOFTWARE\\ORVIX\\PRINTER\\";
constexpr WCHAR kCrLf[] = u"\r\n";

// Offsets of the pointer entries of the kind-3 record, 1-based as the
// information library documents them; the u32 variant sits after pointer 6.
size_t PointerOffset(int index) { return index <= 6 ? (index - 1) * kPtr : kVariantOffset + 4 + (index - 7) * kPtr; }
constexpr int kPointerCount = 8;

constexpr ArgumentFileKind kInkArgumentFile{u"zqi", kStmArgumentChars, true, false};

// The names an action puts between quotation marks, on its command line or
// in its argument file. Actions 5 and 6 quote nothing: the communication
// library is found whatever the names are.
enum QuotedName : unsigned { kQuotesIdentifier = 1, kQuotesPrinter = 2, kQuotesDriver = 4 };

struct QuotedNamesRow {
    int action;
    unsigned names;
};

// An action that starts to quote another name needs its bit here as well, otherwise
// BuildMonitorCommandLine quotes that name without testing it first.
constexpr QuotedNamesRow kQuotedNames[] = {
    {0, kQuotesIdentifier},
    {1, kQuotesIdentifier},
    {2, kQuotesPrinter},
    {3, kQuotesPrinter},
    {7, kQuotesPrinter},
    {8, kQuotesPrinter},
    {11, kQuotesPrinter},
    {12, kQuotesPrinter},
    {13, kQuotesPrinter},
    {20, kQuotesPrinter},
    {21, kQuotesPrinter},
    {22, kQuotesPrinter},
    {10, kQuotesPrinter | kQuotesDriver},
    {14, kQuotesPrinter | kQuotesDriver},
};

unsigned QuotedNames(int action)
{
    for (const QuotedNamesRow& row : kQuotedNames) {
        if (row.action == action)
            return row.names;
    }
    // Actions without a row, such as 5 and 6, have no name to test.
    return 0;
}

} // namespace

CSTMCtrlInk::CSTMCtrlInk() = default;
CSTMCtrlInk::~CSTMCtrlInk() = default;

// Lets the public methods be called in any order: the first one that needs the printer's names
// fetches them, and later calls reuse them.
bool CSTMCtrlInk::EnsureInitialized(HANDLE printer) { return IsInitialized() || Initialize(printer); }

// Stores the result before looking at the block, so GetMonitorKind reflects the latest answer even
// when no record can be taken from it. The record is replaced only once a full copy exists.
BOOL CSTMCtrlInk::AdoptMonitorInfo(const BYTE* block, DWORD size, int result)
{
    try {
        infoResult_ = result;
        if (block == nullptr || size < kStmMonitorInfoMinBytes)
            return FALSE;
        DWORD variant = 0;
        // The block is a bare byte pointer with no promised alignment, so the u32 is copied out
        // instead of read through a cast.
        std::memcpy(&variant, block + kVariantOffset, sizeof(variant));
        monitorKind_ = variant == 1 ? 3 : 4;
        if (result != kInfoOk)
            return FALSE;
        // The copy needs to know where the pointers sit, because they refer into the caller's
        // block and would dangle once that block is released.
        size_t offsets[kPointerCount] = {};
        for (int index = 1; index <= kPointerCount; ++index)
            offsets[index - 1] = PointerOffset(index);
        auto copy = CopyMonitorRecord(block, size, offsets, kPointerCount);
        if (!copy)
            return FALSE;
        record_ = std::move(copy);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

// Queries the information library for this printer and driver and hands the answer to
// AdoptMonitorInfo. The block belongs to the local answer and is freed on return, so only the
// adopted copy survives.
BOOL CSTMCtrlInk::LoadMonitorInfo(HANDLE printer, int kind)
{
    try {
        if (!EnsureInitialized(printer))
            return FALSE;
        // Clearing the old result first makes a failure before the query read as "not loaded", not
        // as the previous answer.
        infoResult_ = 0;
        FileUtil::CFilePathManagerInk paths;
        WCHAR library[MAX_PATH] = {};
        if (!MonitorInfoLibraryPath(paths, DataFile(), library, MAX_PATH))
            return FALSE;
        const MonitorInfoAnswer answer = QueryMonitorInfo(library, PrinterName(), DriverName(),
                                                          static_cast<DWORD>(kind), kStmMonitorInfoMinBytes);
        // Kept for the case without a block; when there is one, AdoptMonitorInfo overwrites it
        // with the final result.
        infoResult_ = answer.firstResult;
        if (!answer.block)
            return FALSE;
        return AdoptMonitorInfo(answer.block.get(), answer.size, answer.result);
    } catch (...) {
        return FALSE;
    }
}

// Gives 3 or 4 for an adopted record, depending on its variant. Without one, results 2 and -1 pass
// through unchanged, and the rest become 1, including 0 (nothing loaded) and -2.
int CSTMCtrlInk::GetMonitorKind() const
{
    if (infoResult_ == kInfoOk && record_)
        return monitorKind_;
    switch (infoResult_) {
    case 2: return 2;
    case -1: return -1;
    default: return 1;
    }
}

LPCWSTR CSTMCtrlInk::Entry(int pointerIndex) const
{
    return MonitorRecordText(record_.get(), PointerOffset(pointerIndex));
}

DWORD CSTMCtrlInk::Variant() const { return MonitorRecordDword(record_.get(), kVariantOffset); }

BOOL CSTMCtrlInk::GetJobSubmitStamp(HANDLE printer, DWORD jobId, DWORD* stamp)
{
    try {
        if (stamp == nullptr)
            return FALSE;
        JOB_INFO_2W* record = nullptr;
        if (GetJobInfo2(printer, jobId, &record) != S_OK)
            return FALSE;
        // Ties the record to its release function, so it is freed on every way out from here.
        const std::unique_ptr<JOB_INFO_2W, void (*)(JOB_INFO_2W*)> job(record, FreeJobInfo2);
        // Packs 5 bits each for day and hour, 6 each for minute and second and 10 for
        // milliseconds, 32 in all. Day 1 at 00:00:01.000 gives (1 << 27) + (1 << 10) = 134218752.
        // Month and year are left out, so the same day and time in another month gives the same
        // stamp.
        const SYSTEMTIME& t = job->Submitted;
        *stamp = ((((((static_cast<DWORD>(t.wDay) << 5) | t.wHour) << 6 | t.wMinute) << 6) | t.wSecond) << 10) |
                 t.wMilliseconds;
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

// Picks the program from the record by action, composes its switches and copies both texts out.
// One of the two buffers may be null, but not both; GetPrinterUsage asks for the program alone.
// Actions with withFile set put their main switches in an argument file and name that file on the
// command line.
BOOL CSTMCtrlInk::BuildMonitorCommandLine(LPWSTR program, DWORD programChars, LPWSTR arguments, DWORD argumentChars,
                                          int action, HANDLE printer, const JOB_INFO_2W* job)
{
    try {
        if ((program == nullptr && arguments == nullptr) || !EnsureInitialized(printer) || infoResult_ != kInfoOk ||
            !record_)
            return FALSE;
        const std::u16string name(PrinterName());
        const std::u16string identifier(Entry(1) != nullptr ? Entry(1) : u"");
        const unsigned quoted = QuotedNames(action);
        // Only names this action will quote are tested, and this happens before the switch so that
        // no argument file is written for a name that cannot be quoted.
        if (((quoted & kQuotesIdentifier) && !Quotable(identifier)) || ((quoted & kQuotesPrinter) && !Quotable(name)) ||
            ((quoted & kQuotesDriver) && !Quotable(DriverName())))
            return FALSE;
        std::u16string base(DriverFolder());
        // Initialize stores the folder without its trailing backslash, so one is put back before a
        // file name is joined on.
        if (base.empty() || base.back() != u'\\')
            base += u'\\';
        const bool variant2 = Variant() == 2;
        const DWORD jobId = job != nullptr ? job->JobId : 0;
        DWORD stamp = 0;
        // Deferred because it asks the spooler for the job; only actions 7, 8, 20 and 21 need the
        // answer.
        const auto stampKnown = [&] { return GetJobSubmitStamp(printer, jobId, &stamp) != FALSE; };
        // The record names files of the driver folder; a name that would
        // leave it starts or loads nothing.
        const auto programOf = [&](int pointerIndex) {
            LPCWSTR file = Entry(pointerIndex);
            return file != nullptr && IsPlainFileName(file) ? base + file : std::u16string();
        };
        const std::u16string printerSwitch = u"/P " + Quoted(name);
        // Names the printer's key below its driver's key. Only actions 10 and 14 use it, which is
        // why they alone list kQuotesDriver.
        const std::u16string keyPath = std::u16string(kPrinterKeyRoot) + DriverName() + u"\\" + name;

        std::u16string path;
        std::u16string args;
        std::u16string fileText;
        std::u16string afterFile;
        bool withFile = false;
        switch (action) {
        case 0:
        case 1:
            path = programOf(5);
            args = u" /I:" + Quoted(identifier) + (action == 1 ? u" /NP" : u"");
            break;
        // Here the "program" is a library for GetPrinterUsage to load, so there are no arguments.
        case 6: path = programOf(8); break;
        case 12:
            path = programOf(2);
            args = u" " + printerSwitch + u" /I";
            break;
        // Actions 20 and 21 carry the job switches on the command line itself, where 7 and 8 put
        // theirs in the argument file.
        case 20:
        case 21:
            path = programOf(4);
            args = u" /MON " + printerSwitch;
            if (job != nullptr)
                args += zq::FormatWide(u" /J \"%d\"", static_cast<int>(jobId));
            // The switch is added for variant 2 records only; action 20 sends 1 and action 21
            // sends 0.
            if (variant2)
                args += action == 20 ? u" /ZQM \"1\"" : u" /ZQM \"0\"";
            if (stampKnown())
                args += zq::FormatWide(u" /JI \"%u\"", stamp);
            break;
        case 2:
        case 11:
        case 13:
            path = programOf(2);
            withFile = true;
            fileText = printerSwitch;
            // These switches stay on the command line, behind the file name, and are not written
            // into the file.
            afterFile = action == 11 ? u" /ZM" : action == 13 ? u" /PPMODE" : u"";
            break;
        case 3:
            path = programOf(3);
            withFile = true;
            fileText = printerSwitch + (variant2 ? std::u16string(kCrLf) + u"/E" : u"");
            break;
        case 7:
        case 8:
            path = programOf(4);
            withFile = true;
            args = u" /MON";
            fileText = printerSwitch + kCrLf;
            if (job != nullptr)
                fileText += zq::FormatWide(u"/J \"%d\"", static_cast<int>(jobId));
            if (variant2)
                fileText += std::u16string(kCrLf) + (action == 7 ? u"/ZQM \"1\"" : u"/ZQM \"0\"");
            if (stampKnown())
                fileText += zq::FormatWide(u"/JI \"%u\"", stamp);
            break;
        case 10:
            path = programOf(2);
            withFile = true;
            fileText = u"/BSR " + printerSwitch + u" /RP " + Quoted(keyPath);
            break;
        case 14:
            path = programOf(2);
            withFile = true;
            fileText = u"/BSR \"180\" " + printerSwitch + u" /RP " + Quoted(keyPath);
            break;
        case 22:
            path = programOf(4);
            withFile = true;
            args = u" /MON";
            fileText = printerSwitch + kCrLf + u"/JI \"1\"";
            break;
        default: // action 5 and unknown actions start nothing
            // Reports success with two empty strings, so callers have to test for an empty
            // program, as LaunchMonitor does.
            return CopyOut(u"", program, programChars) && CopyOut(u"", arguments, argumentChars);
        }
        // Empty when the record has no file name at that entry or the name is not a plain one.
        // Leaving here also avoids writing an argument file that nothing would read.
        if (path.empty())
            return FALSE;
        if (withFile) {
            const std::u16string file = WriteArgumentFile(fileText, kInkArgumentFile);
            if (file.empty())
                return FALSE;
            // For action 11 the command line ends up as /FU, the quoted file path and then /ZM.
            args += u" /FU " + Quoted(file) + afterFile;
        }
        return CopyOut(path, program, programChars) && CopyOut(args, arguments, argumentChars);
    } catch (...) {
        return FALSE;
    }
}

BOOL CSTMCtrlInk::LaunchMonitor(int action, HANDLE printer, const JOB_INFO_2W* job, BOOL shown)
{
    WCHAR program[kStmArgumentChars] = {};
    WCHAR arguments[kStmArgumentChars] = {};
    if (!BuildMonitorCommandLine(program, kStmArgumentChars, arguments, kStmArgumentChars, action, printer, job))
        return FALSE;
    // An action that starts nothing builds successfully but counts as a failed launch.
    if (program[0] == u'\0')
        return FALSE;
    return StartProcess(program, kStmArgumentChars, arguments, kStmArgumentChars,
                        static_cast<WORD>(shown ? SW_SHOW : SW_HIDE));
}

namespace {

BOOL ReadDwordData(HANDLE printer, LPCWSTR name, DWORD* value)
{
    if (value == nullptr)
        return FALSE;
    *value = 0;
    DWORD type = 0;
    DWORD needed = 0;
    // Called without a buffer just to learn the size; a size of zero is taken as "no such value".
    GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, nullptr, 0, &needed);
    if (needed == 0)
        return FALSE;
    DWORD data = 0;
    // The buffer holds exactly four bytes, so a longer value makes this call fail and the caller's
    // value stays 0.
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(&data), sizeof(data),
                        &needed) != ERROR_SUCCESS)
        return FALSE;
    *value = data;
    return TRUE;
}

// Printer data is written through a handle opened with administer access
// only, the least that writing it needs.
BOOL WriteDwordData(LPCWSTR printerName, LPCWSTR name, DWORD value)
{
    PRINTER_DEFAULTSW defaults{};
    defaults.DesiredAccess = PRINTER_ACCESS_ADMINISTER;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, &defaults))
        return FALSE;
    const DWORD status = SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&value),
                                         sizeof(value));
    // Closed before the status is judged, so the handle is released whether or not the write
    // worked.
    ClosePrinter(printer);
    return status == ERROR_SUCCESS;
}

} // namespace

BOOL CSTMCtrlInk::GetSTMSetting(HANDLE printer, DWORD* value) { return ReadDwordData(printer, kSettingValue, value); }

BOOL CSTMCtrlInk::GetDefaultSTMSetting(HANDLE printer, DWORD* value)
{
    return ReadDwordData(printer, kDefaultSettingValue, value);
}

// Writes the current setting. When the last information result was -2, it reports success without
// writing, so ResolveSTMSetting treats such a printer as having nothing to repair.
BOOL CSTMCtrlInk::SetSTMSetting(HANDLE printer, DWORD value)
{
    try {
        if (infoResult_ == kInfoNoSwitchWrite)
            return TRUE;
        return EnsureInitialized(printer) && WriteDwordData(PrinterName(), kSettingValue, value);
    } catch (...) {
        return FALSE;
    }
}

// Unlike SetSTMSetting, this writes whatever the information result is.
BOOL CSTMCtrlInk::SetDefaultSTMSetting(HANDLE printer, DWORD value)
{
    try {
        return EnsureInitialized(printer) && WriteDwordData(PrinterName(), kDefaultSettingValue, value);
    } catch (...) {
        return FALSE;
    }
}

BOOL CSTMCtrlInk::ReadRegistrySTMSetting(HANDLE printer, DWORD* value)
{
    try {
        if (value == nullptr)
            return FALSE;
        *value = 0;
        if (!EnsureInitialized(printer))
            return FALSE;
        // This is the driver's key without a printer name, so printers that share the driver share
        // this value.
        const std::u16string key = std::u16string(kPrinterKeyRoot) + DriverName();
        CZQRegCtrl registry;
        if (!registry.Open(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, false))
            return FALSE;
        DWORD read = 0;
        if (!registry.QueryDWORD(kSettingValue, &read))
            return FALSE;
        *value = read;
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

// Settles the setting from the first source that has one: printer data, the driver's registry
// value, the caller's default, then 0. The choice is written back, and bit 0 of flags tells
// whether that write failed. Both outputs are optional and are filled at the end.
void CSTMCtrlInk::ResolveSTMSetting(HANDLE printer, DWORD* flags, DWORD* value, const DWORD* defaultValue)
{
    try {
        DWORD newFlags = flags != nullptr ? *flags : 0;
        // Only bit 0 changes: flags of 5 become 4 after a successful write and stay 5 after a
        // failed one.
        const auto writeSetting = [&](DWORD v) {
            if (SetSTMSetting(printer, v))
                newFlags &= ~1u;
            else
                newFlags |= 1u;
        };
        DWORD current = 0;
        if (GetSTMSetting(printer, &current)) {
            // The value is already stored; writing it again matters for its outcome, which decides
            // bit 0.
            writeSetting(current);
            DWORD stored = 0;
            // An existing default is kept, and only a missing one is filled in from the current
            // setting.
            if (!GetDefaultSTMSetting(printer, &stored))
                SetDefaultSTMSetting(printer, current);
        } else {
            if (!ReadRegistrySTMSetting(printer, &current))
                current = defaultValue != nullptr ? *defaultValue : 0;
            writeSetting(current);
            // With no setting in printer data, the default is overwritten too, so both values
            // start out equal.
            SetDefaultSTMSetting(printer, current);
        }
        if (flags != nullptr)
            *flags = newFlags;
        if (value != nullptr)
            *value = current;
    } catch (...) {
    }
}

namespace {

using PrinterUsageFn = INT (*)(LPCWSTR printer, DWORD selector, DWORD* count, BYTE* buffer, DWORD* size);
// Negative answers that mean "go on" in the sizing calls: the first comes with a count, the second
// with a buffer size.
constexpr INT kUsageCountFollows = -58;
constexpr INT kUsageSizeFollows = -57;
constexpr DWORD kUsageMinBytes = 16;

} // namespace

// Asks the monitor's library in three calls: selector 0 for the count, selector 1 without a buffer
// for the size, and selector 1 again for the data. The monitor record must be loaded beforehand,
// and usage is written only if all three succeed.
BOOL CSTMCtrlInk::GetPrinterUsage(HANDLE printer, LPCWSTR printerName, DWORD* usage)
{
    try {
        if (usage == nullptr || printerName == nullptr)
            return FALSE;
        if (!IsUsableMonitorKind(GetMonitorKind()))
            return FALSE;
        WCHAR library[kStmArgumentChars] = {};
        if (!BuildMonitorCommandLine(library, kStmArgumentChars, nullptr, 0, kActionCommLibrary, printer, nullptr) ||
            library[0] == u'\0')
            return FALSE;
        // Has to outlive the calls below, since query points into the loaded library.
        FileUtil::CDllModule module;
        if (!module.Load(library, false))
            return FALSE;
        PrinterUsageFn query = nullptr;
        zq::BindProc(module.GetHandle(), "PrGetPrinterUsage", query);
        BOOL read = FALSE;
        DWORD count = 0;
        DWORD size = 0;
        // The order matters: each call runs only if the one before gave the expected answer, and
        // size is trusted only after the second.
        if (query != nullptr && query(printerName, 0, &count, nullptr, &size) == kUsageCountFollows && count != 0 &&
            query(printerName, 1, &count, nullptr, &size) == kUsageSizeFollows && size >= kUsageMinBytes) {
            std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[size]());
            if (buffer && query(printerName, 1, &count, buffer.get(), &size) >= 0) {
                // Only the first DWORD of the returned data is handed on.
                std::memcpy(usage, buffer.get(), sizeof(DWORD));
                read = TRUE;
            }
        }
        return read;
    } catch (...) {
        return FALSE;
    }
}

} // namespace CommuUtil
