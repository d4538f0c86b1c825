/*
 * Starts a preview editor, a job arranger or a device-operation tool for a printer, with arguments
 * built from the printer, the job and its DEVMODE. A data manager is adopted or lent first;
 * Initialize then caches what its getters return, loads the job record and reduces its DEVMODE to
 * a few switches. Launch picks the program by type, and the launchers test those switches and the
 * launch flags before starting it. The cached pointers belong to the data manager, so replacing it
 * clears them and Initialize has to run again before the next Launch.
 */
#include "services/ExtModuleCtrl.h"

#include "platform/Handles.h"
#include "platform/Process.h"
#include "platform/SystemInfo.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "services/JobInfo.h"
#include "services/LaunchChecks.h"
#include "services/ProgramStart.h"

#include <cstring>
#include <string>
#include <string_view>

namespace CommuUtil {

namespace {

constexpr FileUtil::FilePathId kDeviceOpToolPathId = 32;

constexpr DWORD kOldNtMajor = 4;
constexpr DWORD kWindows2000Major = 5;

// Where the private part of a DEVMODE keeps its product code, and the codes
// that mark an ink-line record.
constexpr size_t kDevmodeProductCodeOffset = 232;
constexpr DWORD kInkProductCodes[] = {1, 11};

constexpr int kPreviewCallerKind = 2;
constexpr int kPreviewOpenMode = 1;

// A name placed between quotation marks must neither close them nor escape
// the closing one, or it could add arguments of its own.
bool FitsBetweenQuotes(std::u16string_view name)
{
    return !name.empty() && name.find(u'"') == std::u16string_view::npos && name.back() != u'\\';
}

// The preview editor reads one comma-separated argument: a field must not add
// a field, and a blank in it keeps the argument whole only when it is quoted.
bool FitsPreviewField(std::u16string_view field)
{
    // An ini path such as C:\a,b.ini is refused, because its comma would shift the fields after it
    // by one.
    return !field.empty() && field.find_first_of(u"\",") == std::u16string_view::npos;
}

std::u16string AsOneArgument(const std::u16string& token)
{
    // FitsPreviewField has already kept quotation marks out of the fields, so plain quoting is
    // enough here and nothing needs escaping.
    if (token.find_first_of(u" \t") == std::u16string::npos)
        return token;
    return u"\"" + token + u"\"";
}

DWORD ProductCodeOf(const DEVMODEW* devmode, DWORD size)
{
    // The offset counts from the start of the record, so at least 236 bytes (232 + 4) are needed.
    // A shorter record answers 0, which matches no ink code.
    if (size < kDevmodeProductCodeOffset + sizeof(DWORD))
        return 0;
    DWORD code = 0;
    // Copying the bytes avoids reading through a pointer that may be misaligned for a DWORD.
    std::memcpy(&code, reinterpret_cast<const BYTE*>(devmode) + kDevmodeProductCodeOffset, sizeof(code));
    return code;
}

// Both fields are 16-bit, so the 32-bit sum cannot overflow: at most 65,535 + 65,535 = 131,070.
DWORD DevmodeBytes(const DEVMODEW* devmode) { return DWORD{devmode->dmSize} + devmode->dmDriverExtra; }

} // namespace

void CExtModuleCtrl::JobDeleter::operator()(JOB_INFO_2W* job) const { FreeJobInfo2(job); }

CExtModuleCtrl::CExtModuleCtrl() = default;
CExtModuleCtrl::~CExtModuleCtrl() = default;

// Passing null leaves the object without a manager, and Initialize then refuses until one is
// adopted or lent.
void CExtModuleCtrl::AdoptDataManager(std::unique_ptr<DataMgr::IDataManagerAccess> dataManager)
{
    // Nothing may keep pointers into the data manager that is replaced.
    store_ = nullptr;
    paths_ = nullptr;
    convDev_ = nullptr;
    printerInfo_ = nullptr;
    driverInfo_ = nullptr;
    ownDataManager_ = std::move(dataManager);
    dataManager_ = ownDataManager_.get();
    callerDataManager_ = 0;
}

void CExtModuleCtrl::LendDataManager(DataMgr::IDataManagerAccess* dataManager)
{
    // Drops an owned manager and the cached pointers. It also sets callerDataManager_ to 0, so the
    // flag has to be set afterwards. The lent manager is not owned here and must outlive its use.
    AdoptDataManager(nullptr);
    dataManager_ = dataManager;
    callerDataManager_ = 1;
}

BOOL CExtModuleCtrl::OpenWithOwnDataManager(HANDLE printer, INT jobId, const DataManagerMaker& makeDataManager)
{
    initialised_ = 0;
    if (printer == nullptr)
        return FALSE;
    // The old manager goes before the new one is made, so a missing or failing maker leaves none
    // behind.
    AdoptDataManager(nullptr);
    std::unique_ptr<DataMgr::IDataManagerAccess> dataManager = makeDataManager ? makeDataManager() : nullptr;
    if (!dataManager)
        return FALSE;
    AdoptDataManager(std::move(dataManager));
    return Initialize(printer, jobId);
}

BOOL CExtModuleCtrl::Initialize(HANDLE printer, INT jobId)
{
    try {
        // Stays 0 until the last step, so Launch refuses after any early return or exception.
        initialised_ = 0;
        if (printer == nullptr || dataManager_ == nullptr)
            return FALSE;
        printer_ = printer;
        // A lent manager is not bound here: its owner must have bound it to the printer already.
        if (!callerDataManager_ && !dataManager_->Initialize(printer))
            return FALSE;
        store_ = dataManager_->GetAUDFController();
        paths_ = dataManager_->GetFilePathManager();
        convDev_ = dataManager_->GetConvDev();
        printerInfo_ = dataManager_->GetPrinterInfo2();
        driverInfo_ = dataManager_->GetDriverInfo2();
        if (!dataManager_->HasUICore() || store_ == nullptr || paths_ == nullptr || convDev_ == nullptr ||
            printerInfo_ == nullptr || driverInfo_ == nullptr)
            return FALSE;
        jobId_ = jobId;
        // The old record is freed first, so a failed read cannot leave the previous job in place.
        job_.reset();
        if (jobId != kExtNoJob) {
            JOB_INFO_2W* job = nullptr;
            if (ReadJobRecord(printer, static_cast<DWORD>(jobId), &job) != S_OK || job == nullptr)
                return FALSE;
            job_.reset(job);
        }
        previewAllowed_ = 1;
        DWORD previewOff = 0;
        // A value that cannot be read leaves previewOff at 0 and so allows the launch. With a job,
        // a non-zero value blocks both the preview editor and the job arranger.
        if (store_->QueryDWORDValue(kAUDFPrinterRoot, printerInfo_->pDriverName, nullptr, kPreviewOffValue,
                                    &previewOff) &&
            previewOff != 0)
            previewAllowed_ = 0;
        // Has to follow the store check, because without a job it sets previewAllowed_ back to 1.
        // It also needs convDev_ to judge the job's DEVMODE.
        if (!ReadJobSwitches())
            return FALSE;
        // Zero means there is no job, or the job's language item is 0. A failed call or a language
        // id of 0 from the data manager falls back to the default.
        if (languageId_ == 0) {
            WORD language = 0;
            languageId_ = dataManager_->GetLanguageId(&language) >= 0 && language != 0 ? language : kExtDefaultLanguage;
        }
        initialised_ = 1;
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

bool CExtModuleCtrl::ReadJobSwitches()
{
    // These values stand when the job has no DEVMODE of the current layout: the preview editor and
    // the arranger are then refused, while the device-operation tool can still start with the
    // default language.
    previewSwitch_ = 0;
    jobArranger_ = 0;
    languageId_ = kExtDefaultLanguage;
    inkDevmode_ = 0;
    if (!job_) {
        // Without a job the user asked from the UI: the store switch does not count.
        jobArranger_ = 1;
        previewAllowed_ = 1;
        // Zero makes Initialize ask the data manager for the language. previewSwitch_ stays 0, so
        // the preview editor is refused without a job.
        languageId_ = 0;
        return true;
    }
    const DEVMODEW* devmode = CurrentJobDevmode();
    if (devmode == nullptr)
        return true;
    const DWORD bytes = DevmodeBytes(devmode);
    DWORD value = 0;
    // Each item is taken only when its own read succeeds, so what an earlier item left in value is
    // not mistaken for this one.
    if (convDev_->GetDEVMODEItem(devmode, bytes, DataMgr::kDevmodeItemPreview, &value))
        previewSwitch_ = value;
    if (convDev_->GetDEVMODEItem(devmode, bytes, DataMgr::kDevmodeItemLanguage, &value))
        languageId_ = value;
    if (convDev_->GetDEVMODEItem(devmode, bytes, DataMgr::kDevmodeItemJobArranger, &value))
        jobArranger_ = value;
    const DWORD product = ProductCodeOf(devmode, bytes);
    for (DWORD ink : kInkProductCodes)
        if (product == ink)
            inkDevmode_ = 1;
    return true;
}

HRESULT CExtModuleCtrl::ReadJobRecord(HANDLE printer, DWORD jobId, JOB_INFO_2W** record)
{
    return GetJobInfo2(printer, jobId, record);
}

const DEVMODEW* CExtModuleCtrl::CurrentJobDevmode() const
{
    if (!job_ || job_->pDevMode == nullptr || convDev_ == nullptr)
        return nullptr;
    const DEVMODEW* devmode = job_->pDevMode;
    // Another layout is treated like a missing DEVMODE, so the callers read items only from a
    // record the converter reports as current.
    const int layout = convDev_->CheckDEVMODE(devmode, DevmodeBytes(devmode));
    return layout == DataMgr::kDevmodeLayoutCurrent ? devmode : nullptr;
}

bool CExtModuleCtrl::ReadJobDevmodeItem(DWORD item, DWORD* value) const
{
    const DEVMODEW* devmode = CurrentJobDevmode();
    return devmode != nullptr && convDev_->GetDEVMODEItem(devmode, DevmodeBytes(devmode), item, value) != FALSE;
}

bool CExtModuleCtrl::LaunchFlags(DWORD* flags) const
{
    // A missing summary is a failure, not a set of zero flags, so Launch refuses instead of
    // dropping the old-Windows restrictions.
    DataMgr::ILogPrinterSummary* summary = dataManager_ != nullptr ? dataManager_->GetLogPrinter() : nullptr;
    if (summary == nullptr)
        return false;
    *flags = summary->GetLaunchFlags();
    return true;
}

// A clear bit allows the launch on every Windows version; a set bit allows it only where
// IsOldWindowsNT holds, which is version 4.0 or 5.0.
bool CExtModuleCtrl::LaunchRuleAllows(DWORD flags, DWORD bit) const { return (flags & bit) == 0 || IsOldWindowsNT(); }

bool CExtModuleCtrl::GetPath(int id, LPWSTR buffer) const
{
    // The buffer must hold kExtLaunchBufferChars characters, because that capacity is passed on.
    // An empty path counts as a failure.
    return paths_ != nullptr && paths_->GetPath(id, buffer, kExtLaunchBufferChars, nullptr) != 0 && buffer[0] != u'\0';
}

BOOL CExtModuleCtrl::Launch(int type)
{
    try {
        DWORD flags = 0;
        if (!initialised_ || dataManager_ == nullptr || !LaunchFlags(&flags))
            return FALSE;
        switch (type) {
        case kExtProgramPreview: return LaunchPreview(flags);
        case kExtProgramArranger:
        case kExtProgramArrangerAlways: return LaunchArranger(type, flags);
        case kExtProgramDeviceOp:
        case kExtProgramDeviceOpNoDialog: return LaunchDeviceOperation(type);
        default: return FALSE;
        }
    } catch (...) {
        return FALSE;
    }
}

BOOL CExtModuleCtrl::LaunchPreview(DWORD flags)
{
    // The job's preview item must be exactly 1; any other non-zero value refuses just as 0 does.
    if (!previewAllowed_ || previewSwitch_ != 1 || !LaunchRuleAllows(flags, DataMgr::kLaunchFlagPreviewOldWindowsOnly))
        return FALSE;
    WCHAR program[kExtLaunchBufferChars] = {};
    WCHAR iniFile[kExtLaunchBufferChars] = {};
    GetPath(FilePathIds::PreviewEditor, program);
    GetPath(FilePathIds::IniFile, iniFile);
    const std::u16string printerName(printerInfo_->pPrinterName != nullptr ? printerInfo_->pPrinterName : u"");
    if (!FitsPreviewField(iniFile) || !FitsPreviewField(printerName))
        return FALSE;
    // For job 7, C:\p\a.ini, printer Lab A, language 1033 and no ink record this gives
    // ORVIXPPEXESMNAME7,C:\p\a.ini,Lab A,2,1,1033,0. The blank in the printer name then makes
    // AsOneArgument quote the whole token.
    const std::u16string token = zq::FormatWide(u"ORVIXPPEXESMNAME%u,%s,%s,%d,%d,%d,%d", static_cast<unsigned>(jobId_),
                                                iniFile, printerName.c_str(), kPreviewCallerKind, kPreviewOpenMode,
                                                static_cast<int>(languageId_), static_cast<int>(inkDevmode_));
    const std::u16string command = u" " + AsOneArgument(token);
    // The editor's own failure to start is not the launcher's to report.
    StartProgram(program, command.c_str(), SW_HIDE);
    return TRUE;
}

BOOL CExtModuleCtrl::LaunchArranger(int type, DWORD flags)
{
    if (!previewAllowed_ || jobArranger_ != 1)
        return FALSE;
    // Only kExtProgramArranger obeys the old-Windows flag; kExtProgramArrangerAlways skips it but
    // still needs the two switches above.
    if (type == kExtProgramArranger && !LaunchRuleAllows(flags, DataMgr::kLaunchFlagArrangerOldWindowsOnly))
        return FALSE;
    WCHAR program[kExtLaunchBufferChars] = {};
    if (!GetPath(FilePathIds::JobArranger, program))
        return FALSE;
    const std::u16string printerName(printerInfo_->pPrinterName != nullptr ? printerInfo_->pPrinterName : u"");
    if (!FitsBetweenQuotes(printerName))
        return FALSE;
    const std::u16string command = u" \"" + printerName + u"\"";
    StartProgram(program, command.c_str(), SW_SHOW);
    return TRUE;
}

BOOL CExtModuleCtrl::LaunchDeviceOperation(int type)
{
    WCHAR program[kExtLaunchBufferChars] = {};
    // The shell would search for a program given by a bare name, so only an absolute path goes on.
    if (!GetPath(kDeviceOpToolPathId, program) || !IsAbsoluteWindowsPath(program))
        return FALSE;
    const std::u16string printerName(printerInfo_->pPrinterName != nullptr ? printerInfo_->pPrinterName : u"");
    if (!FitsBetweenQuotes(printerName))
        return FALSE;
    // Language 1033 and printer Lab A give /L:0x409 /F:"Lab A" /D:1, or /D:0 for
    // kExtProgramDeviceOpNoDialog.
    const std::u16string parameters = zq::FormatWide(u" /L:0x%x /F:\"%s\" /D:%d", static_cast<unsigned>(languageId_),
                                                     printerName.c_str(), type == kExtProgramDeviceOp ? 1 : 0);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.lpVerb = u"open";
    info.lpFile = program;
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    // The shell's own result is returned, whereas TRUE from the other two launchers only means
    // that a start was attempted.
    return ShellExecuteExW(&info);
}

BOOL CExtModuleCtrl::StartProgram(LPCWSTR program, LPCWSTR command, WORD show)
{
    try {
        // The program is always named by its absolute path, never found
        // through the first word of the command line.
        if (command == nullptr)
            return FALSE;
        std::u16string line(command);
        // The parameters must begin with a blank: "x" becomes " x", and " x" stays as it is. The
        // empty test comes first because front() needs at least one character.
        if (line.empty() || line.front() != u' ')
            line.insert(line.begin(), u' ');
        return StartAbsoluteProgram(program, line, kExtCommandLineChars, show, NORMAL_PRIORITY_CLASS);
    } catch (...) {
        return FALSE;
    }
}

BOOL CExtModuleCtrl::IsOldWindowsNT()
{
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    // The size field must be set before the call, or GetVersionExW fails. A minor version other
    // than 0 is refused, so 5.0 passes and 5.1 does not.
    if (!GetVersionExW(&version) || version.dwPlatformId != VER_PLATFORM_WIN32_NT || version.dwMinorVersion != 0)
        return FALSE;
    return version.dwMajorVersion == kOldNtMajor || version.dwMajorVersion == kWindows2000Major;
}

} // namespace CommuUtil
