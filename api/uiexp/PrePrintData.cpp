/*
 * Collects, for one printer and DEVMODE, what a print path needs before it prints. The three
 * stages nest: GetPrePrintData3 calls GetPrePrintData2, which calls GetPrePrintData1, and each
 * outer stage copies the inner result into its own output before adding its part. Item texts and
 * the status object come first, then the job's credentials, then the monitor command line and
 * serial number. A status object returned by one call can be handed back in a later request, where
 * it is looked up instead of made anew.
 */
#include "api/uiexp/PrePrintData.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "api/uiexp/DRVUIExFuncInk.h"
#include "api/uiexp/DRVUIExFuncInkIds.h"
#include "api/uiexp/DRVUIExFuncInkStatusTable.h"
#include "datamgr/DataManagerInk.h"
#include "datamgr/LogPrinterInk.h"
#include "datamgr/PrivateRecords.h"
#include "platform/Time.h"
#include "platform/WideString.h"
#include "services/BidiInk.h"
#include "services/ClientSidePrinter.h"
#include "services/JobInfo.h"
#include "services/STMCtrlInk.h"

namespace UIExpFunc {

namespace {

constexpr char16_t kApplicationPrefix[] = u"Microsoft";
constexpr char16_t kTitleSeparator[] = u" - ";
constexpr std::size_t kJobNameFormatChars = 32;

constexpr DWORD kFunctionMonitorAction = 221;
constexpr DWORD kFunctionConfidential = 443;
constexpr DWORD kFunctionUserName = 444;
constexpr DWORD kFunctionJobName = 445;
constexpr DWORD kFunctionPassword = 446;
constexpr DWORD kFunctionUserNameGiven = 448;
constexpr DWORD kFunctionJobNameGiven = 449;
constexpr std::size_t kPasswordChars = 7;

constexpr int kMonitorKindA = 3;
constexpr int kMonitorKindB = 4;
constexpr int kMonitorActionStatus = 20;
constexpr int kMonitorActionJob = 21;
constexpr DWORD kNoMonitorFlag = ConvDev::kStateClientSide;
constexpr std::size_t kSerialHeadBytes = 8;
constexpr std::size_t kSerialTailBytes = 2;

template <std::size_t N>
void CopyField(char16_t (&field)[N], std::u16string_view text)
{
    CopyTextField(field, N, text);
}

// The job record with its names wiped before it is freed.
struct SJobRecord {
    JOB_INFO_2W* job = nullptr;
    ~SJobRecord()
    {
        if (job == nullptr)
            return;
        // The names have to be cleared first, since FreeJobInfo2 gives the memory up; the byte
        // count covers the characters without the terminator.
        for (LPWSTR text : {job->pUserName, job->pDocument, job->pNotifyName})
            if (text != nullptr)
                WipeMemory(text, zq::WideLength(text) * sizeof(WCHAR));
        FreeJobInfo2(job);
    }
};

std::u16string_view TextOf(LPCWSTR text) { return text != nullptr ? std::u16string_view(text) : u""; }

SYSTEMTIME ToLocalTime(const SYSTEMTIME& utc)
{
    FILETIME file{};
    FILETIME local{};
    // Starts as the UTC time, which is what the caller gets when a conversion fails.
    SYSTEMTIME result = utc;
    if (SystemTimeToFileTime(&utc, &file) && FileTimeToLocalFileTime(&file, &local))
        FileTimeToSystemTime(&local, &result);
    return result;
}

} // namespace

void WipeMemory(void* data, std::size_t size)
{
    // Writes through a volatile pointer are observable, so they stay even when the memory is freed
    // right after.
    auto* bytes = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = 0;
}

void CopyTextField(char16_t* field, std::size_t chars, std::u16string_view text)
{
    if (chars == 0)
        return;
    // One place is kept for the terminator: with chars 8, a 10-character text keeps 7 and the
    // terminator goes to index 7.
    const std::size_t kept = std::min(text.size(), chars - 1);
    std::memcpy(field, text.data(), kept * sizeof(char16_t));
    field[kept] = u'\0';
}

std::u16string MakeJobName(std::u16string_view document, const SYSTEMTIME& submittedLocal, std::size_t maxChars)
{
    std::u16string name;
    if (document.empty()) {
        // 5 March, 14:07 gives "Job03-05-14-07", 14 characters.
        char text[kJobNameFormatChars] = {};
        std::snprintf(text, sizeof(text), "Job%02d-%02d-%02d-%02d", submittedLocal.wMonth, submittedLocal.wDay,
                      submittedLocal.wHour, submittedLocal.wMinute);
        name = zq::Utf8ToWide(text);
    } else {
        name.assign(document);
        const std::u16string_view prefix(kApplicationPrefix);
        // The search starts behind the 9-character prefix: "Microsoft Word - Report" has the
        // separator at index 14, so 17 characters go and "Report" stays. Without a separator the
        // whole title is kept.
        const std::size_t separator = name.find(kTitleSeparator, prefix.size());
        if (document.substr(0, prefix.size()) == prefix && separator != std::u16string::npos)
            name.erase(0, separator + std::u16string_view(kTitleSeparator).size());
    }
    if (name.size() > maxChars)
        name.resize(maxChars);
    return name;
}

LONG CDRVUIExFuncInk::GetPrePrintData(LONG subCode, void* input, void* output)
{
    if (input == nullptr || output == nullptr)
        return kExFailed;
    // Copied out first, so the stages no longer read input once they write to output.
    const SPrePrintDataRequest request = *static_cast<const SPrePrintDataRequest*>(input);
    switch (subCode) {
    case DRVUIEX_PREPRINT1: return GetPrePrintData1(request, *static_cast<SPrePrintData1*>(output), true);
    case DRVUIEX_PREPRINT2: return GetPrePrintData2(request, *static_cast<SPrePrintData2*>(output), true);
    case DRVUIEX_PREPRINT3: return GetPrePrintData3(request, *static_cast<SPrePrintData3*>(output), true);
    case DRVUIEX_PREPRINT3_NO_REPLAY: return GetPrePrintData3(request, *static_cast<SPrePrintData3*>(output), false);
    default: return kExNotServed;
    }
}

// A non-null pointer from the request goes through FindIssuedStatusObject and is not dereferenced
// here. Without one, a new object is bound to the printer and handed to IssueStatusObject, which
// takes ownership. Null means failure, and created is true only for a new object.
CommuUtil::CBidiInk* CDRVUIExFuncInk::TakeStatusObject(const void* given, bool& created)
{
    created = false;
    if (given != nullptr)
        return FindIssuedStatusObject(given);
    DataMgr::CDataManagerInk* manager = GetDataManager();
    const PRINTER_INFO_2W* info = manager != nullptr ? manager->GetPrinterInfo2() : nullptr;
    if (info == nullptr)
        return nullptr;
    const CommuUtil::ModelInkRecord inks = DataMgr::ModelInkRecordOf(manager->GetLogPrinter());
    auto status = std::make_unique<CommuUtil::CBidiInk>(printer_, manager, info->pDriverName, info->pPrinterName,
                                                        &inks);
    if (!status->IsBound())
        return nullptr;
    created = true;
    return IssueStatusObject(std::move(status));
}

LONG CDRVUIExFuncInk::GetPrePrintData1(const SPrePrintDataRequest& request, SPrePrintData1& data, bool replay)
{
    // Nothing is written to data until the data manager, the merged DEVMODE and the status object
    // are all there, so a failure leaves it as the caller passed it.
    SetPrinter(request.printer);
    if (GetDataManager() == nullptr)
        return kExFailed;
    Trace("DRVUIFNC_FNC_GET_PREPRINTDATA1_Start");
    if (!MergeInputDevMode(request.devmode)) {
        Trace("DRVUIFNC_FNC_GET_PREPRINTDATA1_End(MergeInputDevMode is failed)");
        return kExFailed;
    }
    bool created = false;
    CommuUtil::CBidiInk* status = TakeStatusObject(request.statusObject, created);
    if (status == nullptr) {
        Trace("DRVUIFNC_FNC_GET_PREPRINTDATA1_End(pCBidiInk == NULL)");
        return kExFailed;
    }
    data.replayOption = replay ? ComputeReplayOption(*status) : 0;
    data.statusObject = status;
    data.reserved1 = 0;
    data.reserved2 = 0;
    std::u16string text;
    GetItemText(kFunctionPaperSource, text);
    CopyField(data.paperSourceText, text);
    GetItemText(kFunctionMedia, text);
    CopyField(data.mediaTypeText, text);
    // Any non-zero choice selects the alternative paper function; the text and the value below
    // then come from the same id.
    const DWORD paper = GetFunctionValue(kFunctionPaperChoice) != 0 ? kFunctionPaperAlternative : kFunctionPaper;
    GetItemText(paper, text);
    CopyField(data.paperText, text);
    data.paperValue = static_cast<uint16_t>(GetFunctionValue(paper));
    std::memset(data.reserved3, 0, sizeof(data.reserved3));
    char line[128] = {};
    std::snprintf(line, sizeof(line), "DRVUIFNC_FNC_GET_PREPRINTDATA1_End ----> dwReplayOption = 0x%x",
                  data.replayOption);
    Trace(line);
    return kExDone;
}

void CDRVUIExFuncInk::FillCredentials(const SPrePrintDataRequest& request, const JOB_INFO_2W& job, SPrePrintData2& data)
{
    CWipedText text;
    GetItemText(kFunctionPassword, text.Text());
    CopyTextField(data.jobPassword, kPasswordChars + 1, text.Text());
    // One string serves all three secrets; it is zeroed between them because a longer next text
    // may reallocate and free the old buffer as it is.
    text.Wipe();

    const DWORD userChars = GetMaxTextLength(kFunctionUserName);
    if (userChars != 0) {
        // The item's name is used only when its switch is 1 and the text can be read; otherwise
        // the print job's user name takes its place.
        if (GetFunctionValue(kFunctionUserNameGiven) != 1 || !GetItemText(kFunctionUserName, text.Text()))
            text.Text().assign(TextOf(job.pUserName));
        CopyTextField(data.jobUserName, std::min<std::size_t>(userChars + 1, std::size(data.jobUserName)), text.Text());
        text.Wipe();
    }
    const DWORD jobChars = GetMaxTextLength(kFunctionJobName);
    if (jobChars != 0) {
        if (GetFunctionValue(kFunctionJobNameGiven) == 1) {
            GetItemText(kFunctionJobName, text.Text());
            // Cut here because CopyField knows only the field's size, not the item's limit.
            if (text.Text().size() > jobChars)
                text.Text().resize(jobChars);
        } else {
            std::u16string name = MakeJobName(TextOf(job.pDocument), ToLocalTime(job.Submitted), jobChars);
            text.Text().assign(name);
            // The returned string is a second copy of the job name, so it is cleared as well, over
            // its whole capacity.
            WipeMemory(name.data(), name.capacity() * sizeof(char16_t));
        }
        CopyField(data.jobName, text.Text());
    }
    (void)request;
}

LONG CDRVUIExFuncInk::GetPrePrintData2(const SPrePrintDataRequest& request, SPrePrintData2& data, bool replay)
{
    SetPrinter(request.printer);
    Trace("DRVUIFNC_FNC_GET_PREPRINTDATA1_Start(GetPrePrintData2)");
    // The first step sees the request without its job id.
    SPrePrintDataRequest first{};
    first.devmode = request.devmode;
    first.printer = request.printer;
    first.statusObject = request.statusObject;
    SPrePrintData1 data1{};
    const LONG result = GetPrePrintData1(first, data1, replay);
    if (result != kExDone) {
        Trace("DRVUIFNC_FNC_GET_PREPRINTDATA1_End(GetPrePrintData2)(GetPrePrintData1 is failed)");
        return result;
    }
    // Cleared so that the credential fields are empty when the confidential function is not 1.
    std::memset(&data, 0, sizeof(data));
    data.replayOption = data1.replayOption;
    data.paperValue = data1.paperValue;
    data.statusObject = data1.statusObject;
    std::memcpy(data.paperSourceText, data1.paperSourceText, sizeof(data.paperSourceText));
    std::memcpy(data.mediaTypeText, data1.mediaTypeText, sizeof(data.mediaTypeText));
    std::memcpy(data.paperText, data1.paperText, sizeof(data.paperText));
    std::memcpy(data.reserved3, data1.reserved3, sizeof(data.reserved3));
    if (GetFunctionValue(kFunctionConfidential) == 1) {
        SJobRecord job;
        // Failing here leaves data with the first stage's values and empty credentials.
        if (FAILED(GetJobInfo2(request.printer, request.jobId, &job.job))) {
            Trace("DRVUIFNC_FNC_GET_PREPRINTDATA1_End(GetPrePrintData2)(GetJobInfo is failed)");
            return kExFailed;
        }
        FillCredentials(request, *job.job, data);
    }
    Trace("DRVUIFNC_FNC_GET_PREPRINTDATA1_End(GetPrePrintData2)");
    return kExDone;
}

// True when no monitor command should be made: for a client-side printer, or when the state word
// of the current DEVMODE carries kNoMonitorFlag. A DEVMODE that cannot be had counts as false, so
// the monitor is still tried. The manager is used unchecked; GetPrePrintData3 has tested it before
// the call.
bool CDRVUIExFuncInk::HasNoMonitor()
{
    DataMgr::CDataManagerInk* manager = GetDataManager();
    if (IsClientSidePrinter(manager->GetPrinterInfo2()))
        return true;
    ConvDev::IConvDev* converter = manager->GetConvDev();
    if (converter == nullptr)
        return false;
    std::vector<BYTE> devmode(std::max<DWORD>(converter->GetDEVMODESize(), ConvDev::kDevModeSize));
    if (converter->GetDEVMODE(reinterpret_cast<DEVMODEW*>(devmode.data()), converter->GetDEVMODESize()) == 0)
        return false;
    return (ConvDev::ReadRecordU32(devmode.data(), ConvDev::DevOffset::kStateWord) & kNoMonitorFlag) != 0;
}

LONG CDRVUIExFuncInk::GetPrePrintData3(const SPrePrintDataRequest& request, SPrePrintData3& data, bool replay)
{
    SetPrinter(request.printer);
    DataMgr::CDataManagerInk* manager = GetDataManager();
    if (manager == nullptr || manager->GetUICore() == nullptr)
        return kExFailed;
    Trace("DRVUIFNC_FNC_GET_PREPRINTDATA1_Start(GetPrePrintData3)");
    // A local holds the credentials until success is known, and it is cleared on both paths after
    // the call.
    SPrePrintData2 data2{};
    const LONG result = GetPrePrintData2(request, data2, replay);
    if (result != kExDone) {
        WipeMemory(&data2, sizeof(data2));
        Trace("DRVUIFNC_FNC_GET_PREPRINTDATA1_End(GetPrePrintData3)(GetPrePrintData2 is failed)");
        return result;
    }
    std::memset(&data, 0, sizeof(data));
    data.data2 = data2;
    WipeMemory(&data2, sizeof(data2));
    bool failed = false;
    if (!HasNoMonitor())
        failed = !FillMonitorCommand(request, data);
    Trace("DRVUIFNC_FNC_GET_PREPRINTDATA1_End(GetPrePrintData3)");
    return failed ? kExFailed : kExDone;
}

// Adds the monitor's program, arguments and serial number to data. No monitor info, or a kind
// other than 3 or 4, means there is nothing to add and counts as success; after that, the result
// is whether the command line could be built. The caller must pass data zeroed, since fields
// without a value are not written.
bool CDRVUIExFuncInk::FillMonitorCommand(const SPrePrintDataRequest& request, SPrePrintData3& data)
{
    CommuUtil::CSTMCtrlInk monitor;
    if (!monitor.LoadMonitorInfo(request.printer, CommuUtil::kInkMonitorInfoKind))
        return true;
    const int kind = monitor.GetMonitorKind();
    if (kind != kMonitorKindA && kind != kMonitorKindB)
        return true;
    SJobRecord job;
    GetJobInfo2(request.printer, request.jobId, &job.job);
    const int action = GetFunctionValue(kFunctionMonitorAction) == 1 ? kMonitorActionStatus : kMonitorActionJob;
    WCHAR program[DRVUIEX_TEXT_CHARS] = {};
    WCHAR arguments[DRVUIEX_TEXT_CHARS] = {};
    const bool built = monitor.BuildMonitorCommandLine(program, DRVUIEX_TEXT_CHARS, arguments, DRVUIEX_TEXT_CHARS,
                                                       action, request.printer, job.job) != FALSE;
    if (built) {
        CopyField(data.monitorProgram, TextOf(program));
        CopyField(data.monitorCommandLine, TextOf(arguments));
        data.monitorCommandPresent = 1;
    }
    // Starts at 1, so the serial number is given out only when the setting was read and is 0.
    DWORD setting = 1;
    const auto* status = FindIssuedStatusObject(data.data2.statusObject);
    if (status != nullptr && monitor.GetSTMSetting(GetDataManager()->GetPrinterHandle(), &setting) && setting == 0 &&
        status->Reply().SerialNumber()) {
        const std::string& serial = *status->Reply().SerialNumber();
        // A 10-byte serial splits into 8 and 2 bytes, a 5-byte one fills only 5 bytes of the head,
        // and from a 12-byte one the last 2 are dropped.
        const std::size_t head = std::min(serial.size(), kSerialHeadBytes);
        std::memcpy(data.serialHead, serial.data(), head);
        if (serial.size() > kSerialHeadBytes)
            std::memcpy(data.serialTail, serial.data() + kSerialHeadBytes,
                        std::min(serial.size() - kSerialHeadBytes, kSerialTailBytes));
    }
    return built;
}

} // namespace UIExpFunc
