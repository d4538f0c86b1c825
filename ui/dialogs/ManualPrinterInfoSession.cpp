/*
 * Carries one change of the manual printer information from the user's confirmation to the stored
 * result. The constructor finds the data manager and has the converter made; Bind then attaches
 * the core module through which ConfirmPrintJobs and TellConfiguration work. Read and Set reach
 * the settings engine, and the write methods move its values into the printer's stored data. The
 * reset, cache and default methods bring the rest of the queue's stored state into line. Without a
 * data manager, the engine and printer handle are null and the methods that need them return early
 * or report failure.
 */
#include "ui/dialogs/ManualPrinterInfoSession.h"

#include <vector>

#include "datamgr/ConvDevCommon.h"
#include "datamgr/ConvProp.h"
#include "datamgr/DataManagerCommon.h"
#include "datamgr/StoredDeviceProperty.h"
#include "platform/spooler/Printers.h"
#include "services/CommonHelpers.h"
#include "services/File.h"
#include "services/FilePath.h"
#include "services/PrinterDataHelpers.h"
#include "services/QueueGuid.h"
#include "services/ZQFileCtrl.h"
#include "settings/UICore.h"
#include "ui/dialogs/ManualPrinterInfoRecord.h"
#include "ui/framework/ComCtrl.h"
#include "ui/framework/DataManagerUIView.h"

namespace UIProc {
namespace {

namespace Info = ManualPrinterInfo;

constexpr FileUtil::FilePathId kCoreModulePath = 35;
constexpr FileUtil::FilePathId kPclOnlyModeKey = 514;
constexpr FileUtil::FilePathId kDriverFolderName = 43;
constexpr FileUtil::FilePathId kConfigurationPath = 1;
constexpr DWORD kPathChars = 384;
constexpr DWORD kIniChars = 16;
constexpr DWORD kBindFlags = 0x2;
constexpr DWORD kPclOnlyFlag = 0x100;
constexpr DWORD kNoAnswer = 7;
constexpr DWORD kAskAboutJobs = 84;
constexpr DWORD kAskAboutPreferences = 88;
constexpr DWORD kOkAnswer = 1;
constexpr DWORD kYesAnswer = 6;
constexpr DWORD kUserPreferencesLevel = 9;
constexpr DWORD kConfigurationValue = 10;
constexpr DWORD kMemoryValue = 17;
constexpr DWORD kUnitValue = 18;

using DataMgr::kDevicePropertyValue;
constexpr WCHAR kModelNameValue[] = u"ZQMDLNAME";
constexpr WCHAR kUstXInfoValue[] = u"ZQUSTXFileInfo";
constexpr WCHAR kUstXDataValue[] = u"ZQUSTXFileData";

// The queue's cached copies: compiled model, base configurations of the
// lines, compiled style template, cached style template.
constexpr FileUtil::FilePathId kQueueCaches[] = {18, 55, 56, 100, 20, 3};

// The record's items in the order they are set; those of the second group
// only when the engine can read them.
constexpr DWORD kLeadingItems[] = {152, 154, 158, 155, 156, 157, 160, 161};
constexpr DWORD kReadableItems[] = {164, 162, 163, 165, 151, 166};
constexpr DWORD kTrailingItems[] = {167, 168, 169, 198, 199, 200};

// Null both when the control has no such view and when the view holds no data manager; the session
// tests just this one pointer.
DataMgr::CDataManagerCommon* DataManagerOf(CComCtrl& control)
{
    auto* view = dynamic_cast<CDataManagerUIView*>(control.GetDataManager());
    return view != nullptr ? view->Get() : nullptr;
}

// A string that cannot be read or is not a number counts as not equal, so a missing setting simply
// leaves the option off.
bool IntFromIni(IFilePath& paths, FileUtil::FilePathId id, int expected)
{
    WCHAR text[kIniChars] = {};
    int value = 0;
    return paths.GetIniString(id, text, kIniChars) && ParseIntegerW(&value, text, kIniChars) && value == expected;
}

} // namespace

CManualPrinterInfoSession::CManualPrinterInfoSession(CComCtrl& control)
    : control_(control), dataManager_(DataManagerOf(control))
{
    // Made once, the converter loads the stored record into the engine: that
    // must happen before this click changes values, never after.
    if (dataManager_ != nullptr)
        dataManager_->GetConvDevWithProperty();
}

CManualPrinterInfoSession::~CManualPrinterInfoSession() = default;

HANDLE CManualPrinterInfoSession::Printer() const
{
    return dataManager_ != nullptr ? dataManager_->GetPrinterHandle() : nullptr;
}

UICore::CUICore* CManualPrinterInfoSession::Engine() const
{
    return dataManager_ != nullptr ? dataManager_->GetUICore() : nullptr;
}

// The module's path comes from the path manager and the printer's name from its level 2
// information; without either, nothing is bound. The PCL-only flag is added when the INI value is
// exactly 1.
bool CManualPrinterInfoSession::Bind()
{
    IFilePath* paths = dataManager_ != nullptr ? dataManager_->GetFilePathManager() : nullptr;
    const PRINTER_INFO_2W* info = dataManager_ != nullptr ? dataManager_->GetPrinterInfo2() : nullptr;
    WCHAR library[kPathChars] = {};
    if (paths == nullptr || info == nullptr || !paths->GetPath(kCoreModulePath, library, kPathChars, nullptr))
        return false;
    const DWORD flags = kBindFlags | (IntFromIni(*paths, kPclOnlyModeKey, 1) ? kPclOnlyFlag : 0);
    return module_.Bind(info->pPrinterName, flags, library);
}

bool CManualPrinterInfoSession::ConfirmPrintJobs()
{
    const SExtModuleAPI& module = Module();
    // A module without this entry, or any answer other than 1, counts as no waiting jobs, and the
    // user is not asked.
    if (module.PrintJobsExists == nullptr || module.PrintJobsExists(module.context) != 1)
        return true;
    // Only the "no" answer stops the change. Every other answer goes on to delete the jobs.
    if (control_.ShowFunctionMessage(kAskAboutJobs, {}) == static_cast<int>(kNoAnswer))
        return false;
    if (module.DeletePrintJobs != nullptr)
        module.DeletePrintJobs(module.context);
    return true;
}

bool CManualPrinterInfoSession::ConfirmPreferencesReset()
{
    DWORD needed = 0;
    // The first call has no buffer and only fetches the size. If it fails and leaves needed at 0,
    // the size test below treats the user as having no preferences of their own.
    GetPrinterW(Printer(), kUserPreferencesLevel, nullptr, 0, &needed);
    std::vector<BYTE> record(needed);
    // The order of the tests matters: the size is checked before the buffer is filled, and both
    // before it is read as a PRINTER_INFO_9W. A null pDevMode means that this user has no DEVMODE
    // of their own.
    if (needed < sizeof(PRINTER_INFO_9W) ||
        !GetPrinterW(Printer(), kUserPreferencesLevel, record.data(), needed, &needed) ||
        reinterpret_cast<const PRINTER_INFO_9W*>(record.data())->pDevMode == nullptr)
        return true;
    const int answer = control_.ShowFunctionMessage(kAskAboutPreferences, {});
    // Kept for ChangeWasConfirmed. When the question is not needed this stays false, although the
    // method returns true.
    changeConfirmed_ = answer == static_cast<int>(kOkAnswer) || answer == static_cast<int>(kYesAnswer);
    return changeConfirmed_;
}

// Reads the engine's values, so functions 155, 156 and 158 must already hold the new choice when
// this is called. A function that cannot be read counts as 0 and adds no bits.
void CManualPrinterInfoSession::TellConfiguration(bool ask161)
{
    const DWORD flags = Info::ConfigurationFlags(ReadOr(Info::Fid::Engine, 0), ReadOr(Info::Fid::MarketSeries, 0),
                                                 ReadOr(Info::Fid::Category, 0));
    const SExtModuleAPI& module = Module();
    // Unless the module accepts the flags with 1, functions 160 and 161 keep their values, since
    // its answers would not belong to the new configuration.
    if (module.SetDWORDValue == nullptr || module.SetDWORDValue(module.context, kConfigurationValue, 0, flags) != 1)
        return;
    DWORD value = 0;
    if (module.GetDWORDValue(module.context, kMemoryValue, 0, &value) == 1)
        Set(Info::Fid::Memory, value);
    if (ask161 && module.GetDWORDValue(module.context, kUnitValue, 0, &value) == 1)
        Set(Info::Fid::Unit161, value);
}

// Integer functions deliver a number, the others the id of the current element; both come back as
// a DWORD. A negative number keeps its bit pattern, which Set turns back into the same LONG.
bool CManualPrinterInfoSession::Read(DWORD fid, DWORD* value) const
{
    UICore::CUICore* engine = Engine();
    if (engine == nullptr || !engine->HasFunction(fid))
        return false;
    if (engine->GetFunctionType(fid) == UICore::FunctionValueType::Integer) {
        LONG number = 0;
        if (FAILED(engine->GetIntValue(fid, &number, nullptr, nullptr, 0)))
            return false;
        *value = static_cast<DWORD>(number);
        return true;
    }
    return SUCCEEDED(engine->GetCurrentElementId(fid, value, 0));
}

DWORD CManualPrinterInfoSession::ReadOr(DWORD fid, DWORD fallback) const
{
    DWORD value = fallback;
    // The fallback is returned explicitly, so it does not matter what a failed read left in value.
    return Read(fid, &value) ? value : fallback;
}

// The counterpart of Read, choosing the engine call by the same type test. It is const because it
// changes the engine and not the session.
bool CManualPrinterInfoSession::Set(DWORD fid, DWORD value) const
{
    UICore::CUICore* engine = Engine();
    if (engine == nullptr || !engine->HasFunction(fid))
        return false;
    if (engine->GetFunctionType(fid) == UICore::FunctionValueType::Integer)
        return SUCCEEDED(engine->SetIntValue(fid, static_cast<LONG>(value), nullptr, 0));
    return SUCCEEDED(engine->SetCurrentElement(fid, value, nullptr, 0, 0, 0, 1, nullptr, 0, 0));
}

// A function that cannot be read gets no key instead of a 0. Two maps therefore also differ when a
// function became readable or stopped being so, as after a switch of product line.
std::map<DWORD, DWORD> CManualPrinterInfoSession::RecordValues() const
{
    std::map<DWORD, DWORD> values;
    auto take = [&](const auto& group) {
        for (DWORD fid : group) {
            DWORD value = 0;
            if (Read(fid, &value))
                values[fid] = value;
        }
    };
    take(kLeadingItems);
    take(kReadableItems);
    take(kTrailingItems);
    return values;
}

// Works on a copy in memory: the stored or default record is loaded, items are replaced one by
// one, and the whole goes back in a single write. A return before that write leaves the stored
// record as it was.
bool CManualPrinterInfoSession::WritePropertyRecord(const std::map<DWORD, DWORD>& overrides, bool with169)
{
    ConvDev::CConvDevCommon* converter = dataManager_ != nullptr ? dataManager_->GetConvDevWithProperty() : nullptr;
    if (converter == nullptr)
        return false;
    ConvDev::IConvProp& property = *converter;
    const DWORD size = property.GetPROPERTYSize();
    std::vector<BYTE> record(size);
    if (DataMgr::ReadStoredOrDefaultProperty(Printer(), property, record.data(), size) ==
        DataMgr::StoredPropertySource::None)
        return false;
    // An override wins over the engine. If neither has a value, an item marked always is written
    // as 0, while any other keeps what the loaded record holds.
    auto put = [&](DWORD fid, bool always) {
        const auto given = overrides.find(fid);
        DWORD value = 0;
        if (given != overrides.end())
            value = given->second;
        else if (!Read(fid, &value) && !always)
            return;
        property.SetPROPERTYItem(record.data(), size, fid, static_cast<LONG>(value));
    };
    for (DWORD fid : kLeadingItems)
        put(fid, true);
    for (DWORD fid : kReadableItems)
        put(fid, false);
    // The option entries of an earlier printer no longer apply.
    converter->SetPropertyBlock(record.data(), size, 0, nullptr, 0);
    for (DWORD fid : kTrailingItems) {
        // Without with169 item 169 is not put at all, not even from an override.
        if (fid != Info::Fid::Status169 || with169)
            put(fid, true);
    }
    return SetPrinterDataW(Printer(), const_cast<LPWSTR>(kDevicePropertyValue), REG_BINARY, record.data(), size) ==
           ERROR_SUCCESS;
}

// Unlike WritePropertyRecord, this does not fall back to a default record: if the stored one
// cannot be read, or the converter does not accept the item, nothing is written.
bool CManualPrinterInfoSession::UpdatePropertyItem(DWORD fid, DWORD value)
{
    ConvDev::CConvDevCommon* converter = dataManager_ != nullptr ? dataManager_->GetConvDevWithProperty() : nullptr;
    if (converter == nullptr)
        return false;
    ConvDev::IConvProp& property = *converter;
    const DWORD size = property.GetPROPERTYSize();
    std::vector<BYTE> record(size);
    if (GetPrinterDataFixed(Printer(), kDevicePropertyValue, record.data(), size, nullptr) != 0 ||
        property.SetPROPERTYItem(record.data(), size, fid, static_cast<LONG>(value)) != 1)
        return false;
    return SetPrinterDataW(Printer(), const_cast<LPWSTR>(kDevicePropertyValue), REG_BINARY, record.data(), size) ==
           ERROR_SUCCESS;
}

bool CManualPrinterInfoSession::WriteModelName(const std::u16string& name, DWORD bytes)
{
    // The buffer starts as zeros and has room for at least the name and its terminator, so the
    // stored string is terminated and any remainder is blank. A name of 5 characters takes 12
    // bytes when bytes is 0; with bytes at 128, 10 are filled and 118 stay zero.
    std::vector<BYTE> data(std::max<std::size_t>(bytes, (name.size() + 1) * sizeof(char16_t)));
    std::copy_n(reinterpret_cast<const BYTE*>(name.c_str()), name.size() * sizeof(char16_t), data.begin());
    return SetPrinterDataW(Printer(), const_cast<LPWSTR>(kModelNameValue), REG_SZ, data.data(),
                           static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

void CManualPrinterInfoSession::ResetQueueConfiguration()
{
    // Both info values are set to 0 before the data values are deleted. Results are not checked,
    // so a data value that does not exist does not stop the rest.
    DWORD none = 0;
    for (LPCWSTR info : {DataMgr::kCfgXInfoValue, kUstXInfoValue})
        SetPrinterDataW(Printer(), const_cast<LPWSTR>(info), REG_DWORD, reinterpret_cast<LPBYTE>(&none), sizeof none);
    for (LPCWSTR data : {DataMgr::kCfgXDataValue, kUstXDataValue})
        DeletePrinterDataW(Printer(), const_cast<LPWSTR>(data));
}

std::vector<std::u16string> QueueCachePaths(IFilePath& paths, HANDLE printer)
{
    WCHAR folderName[kPathChars] = {};
    WCHAR cacheFolder[kPathChars] = {};
    // The folder is the yardstick for the check below, so without it no path can be accepted and
    // the list stays empty.
    if (!paths.GetIniString(kDriverFolderName, folderName, kPathChars) ||
        !paths.GetDataFolder(folderName, cacheFolder, kPathChars) || cacheFolder[0] == u'\0')
        return {};
    // A value of any other form than a GUID must not bend the paths.
    WCHAR guid[kQueueGuidCapacity] = {};
    // If no GUID can be read, the paths are asked for with a null queue; the folder check still
    // applies to them.
    LPCWSTR queue = ReadQueueGuid(printer, guid, kQueueGuidCapacity) ? guid : nullptr;
    std::vector<std::u16string> found;
    for (FileUtil::FilePathId id : kQueueCaches) {
        WCHAR path[kPathChars] = {};
        // These paths are going to be deleted, so one that leads outside the cache folder is
        // dropped here and the others are still collected.
        if (paths.GetPath(id, path, kPathChars, queue) && Info::IsInsideFolder(path, cacheFolder))
            found.emplace_back(path);
    }
    return found;
}

void CManualPrinterInfoSession::DeleteQueueCaches()
{
    IFilePath* paths = dataManager_ != nullptr ? dataManager_->GetFilePathManager() : nullptr;
    if (paths == nullptr)
        return;
    // Files are handled independently: one that cannot be opened is skipped and the next is tried.
    for (const std::u16string& path : QueueCachePaths(*paths, Printer())) {
        // Opening for truncation only succeeds for a file that exists.
        CZQFileCtrl file;
        if (file.Open(path.c_str(), FileOpenFlags::Truncate))
            file.Delete();
    }
}

void CManualPrinterInfoSession::StoreNewDefaults(bool forUser)
{
    if (dataManager_ == nullptr)
        return;
    // The default DEVMODE is stored first, by one of two converter calls depending on forUser.
    // Without a converter this step is skipped, but the configuration difference below is still
    // attempted.
    if (ConvDev::CConvDevCommon* converter = dataManager_->GetConvDevWithProperty()) {
        if (forUser)
            converter->StoreDefaultDevModes(1);
        else
            converter->StorePrinterDefaultDEVMODE(1);
    }
    IFilePath* paths = dataManager_->GetFilePathManager();
    WCHAR configuration[kPathChars] = {};
    // The difference is stored under the same two CfgX names that ResetQueueConfiguration clears,
    // so a reset must come before this call or it would wipe the new result.
    if (paths != nullptr && paths->GetPath(kConfigurationPath, configuration, kPathChars, nullptr))
        dataManager_->StoreCfgXDiff(DataMgr::kCfgXDataValue, DataMgr::kCfgXInfoValue, configuration);
}

} // namespace UIProc
