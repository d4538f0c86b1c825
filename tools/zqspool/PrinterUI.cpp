#include "tools/zqspool/PrinterUI.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "datamgr/ConvDev.h"
#include "datamgr/DataManagerCommon.h"
#include "datamgr/DataManagerUserDataHost.h"
#include "datamgr/LogPrinterCommon.h"
#include "datamgr/StoredProductLine.h"
#include "datamgr/StoredUserData.h"
#include "platform/FileApi.h"
#include "platform/LastError.h"
#include "platform/Warning.h"
#include "services/FilePath.h"
#include "services/UCFileManager.h"
#include "settings/CoreFunction.h"
#include "settings/ModelInfo.h"
#include "settings/UICore.h"
#include "tools/zqspool/Command.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/PageFactories.h"

namespace zq::spool {
namespace {

constexpr int kLineInk = 1;
constexpr int kLinePage = 2;
constexpr int kLineUnivLIJ = 3;
constexpr DWORD kMayChangeSettings = 1;
// The user data image of the settings engine.
constexpr FileUtil::FilePathId kUserDataPathId = 19;
constexpr DWORD kPathCapacity = 520;
// The printer capability bit that keeps the user's confidential-job and
// authentication records apart from the DEVMODE.
constexpr DWORD kStoredUserDataOn = 0x1;

// The sheets open the ink and third lines by their record and every other
// printer, one without a record included, with the page line.
int SheetLine(HANDLE printer)
{
    const int line = DataMgr::StoredProductLine(printer);
    return line == kLineInk || line == kLineUnivLIJ ? line : kLinePage;
}

} // namespace

PrinterHandle OpenPrinterForUse(const std::string& name, std::string& reason, ACCESS_MASK access)
{
    if (name.empty()) {
        reason = kEmptyPrinterName;
        return nullptr;
    }
    std::u16string wide = Wide(name);
    HANDLE opened = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    if (!OpenPrinterW(wide.data(), &opened, &defaults)) {
        reason = name + ": " + ErrorText(GetLastError());
        return nullptr;
    }
    return PrinterHandle(opened);
}

std::unique_ptr<UIProc::CUIDataPackageUniv> OpenUIPackage(HANDLE printer, std::string& reason)
{
    // The feature dialogs' and the pages' controls, as the driver's module installs them.
    UIProc::InstallDriverUIFactories();
    auto package = std::make_unique<UIProc::CUIDataPackageUniv>();
    if (package->InitializeForLine(SheetLine(printer), printer, kMayChangeSettings,
                                   UIProc::CallerKind::DocumentSheets) != 1) {
        reason = "the driver's data manager or UI manager cannot be set up for the printer";
        return nullptr;
    }
    if (UIProc::IUIDataManager* data = package->GetDataManager(); data && !CheckUserDataFile(*data, reason))
        return nullptr;
    OpenOnStoredSettings(*package, printer);
    return package;
}

std::vector<BYTE> StartingDevMode(HANDLE printer)
{
    for (DWORD level : {9u, 8u}) {
        DWORD needed = 0;
        GetPrinterW(printer, level, nullptr, 0, &needed);
        if (needed == 0)
            continue;
        std::vector<BYTE> record(needed);
        if (!GetPrinterW(printer, level, record.data(), needed, &needed))
            continue;
        // Levels 8 and 9 are the same one-pointer record.
        const DEVMODEW* devMode = reinterpret_cast<const PRINTER_INFO_9W*>(record.data())->pDevMode;
        if (devMode) {
            const auto* bytes = reinterpret_cast<const BYTE*>(devMode);
            return {bytes, bytes + devMode->dmSize + devMode->dmDriverExtra};
        }
    }
    return {};
}

void OpenOnStoredSettings(UIProc::CUIDataPackageUniv& package, HANDLE printer)
{
    auto* view = dynamic_cast<UIProc::CDataManagerUIView*>(package.GetDataManager());
    DataMgr::CDataManagerCommon* data = view ? view->Get() : nullptr;
    if (!data)
        return;
    // A DEVMODE the converter refuses leaves the printer's settings in place,
    // as on the sheet.
    const std::vector<BYTE> stored = StartingDevMode(printer);
    if (ConvDev::IConvDev* converter = data->GetConvDev(); converter && !stored.empty())
        converter->SetDEVMODEtoUICore(reinterpret_cast<const DEVMODEW*>(stored.data()),
                                      static_cast<DWORD>(stored.size()), nullptr, ConvDev::kListOnly, 0);
    const DataMgr::CLogPrinterCommon* summary = data->GetLogPrinter();
    if (summary && (summary->PrinterCapsCommon2() & kStoredUserDataOn)) {
        DataMgr::CDataManagerUserDataHost host(*data);
        DataMgr::CStoredUserData(host).LoadStoredUserData();
    }
}

std::unique_ptr<UIProc::CDataManagerUIView> OpenUIDataManager(HANDLE printer, std::string& reason)
{
    std::unique_ptr<UIProc::CDataManagerUIView> view = UIProc::CUIDataPackageUniv::OpenDataManager(
        SheetLine(printer), printer, UIProc::CallerKind::DocumentSheets);
    if (!view) {
        reason = "the driver's data manager cannot open the printer's settings";
        return nullptr;
    }
    if (!CheckUserDataFile(*view, reason))
        return nullptr;
    return view;
}

std::string UnofferedElement(HANDLE printer, DWORD fid, DWORD value)
{
    std::string reason;
    std::unique_ptr<UIProc::CDataManagerUIView> data = OpenUIDataManager(printer, reason);
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    if (!engine || !engine->HasFunction(fid) || engine->GetFunctionType(fid) != UICore::FunctionValueType::List)
        return {};
    UICore::AccessorList elements;
    if (engine->GetElementList(fid, &elements, 0) != S_OK || elements.empty())
        return {};
    std::string offered;
    for (const UICore::CNodeDataAccessor& element : elements) {
        if (element.id2 == value)
            return {};
        offered += (offered.empty() ? "" : ", ") + std::to_string(element.id2);
    }
    return "function " + std::to_string(fid) + " offers no element " + std::to_string(value) +
           ": a list function's default is one of its elements (" + offered + ")";
}

void OnlyReadUserData()
{
    FileUtil::CUCFileManager::LeaveMissingFile(true);
    UICore::CModelInfo::LeaveUnreadableUserImage(true);
}

namespace {

// The driver's user data file as the data manager resolves it; false when it
// names none.
bool UserDataPath(UIProc::IUIDataManager& data, WCHAR (&path)[kPathCapacity])
{
    IFilePath* paths = data.GetFilePathManager();
    return paths && paths->GetPath(kUserDataPathId, path, kPathCapacity, nullptr) && path[0] != 0;
}

// Why the driver neither reads nor writes the user data file at `path`;
// empty when it is a regular file or missing.
std::string UnusableUserDataFile(LPCWSTR path)
{
    if (FileUtil::IsUserDataFileUsable(path))
        return {};
    const std::filesystem::path file = zq::HostPathOf(path);
    struct stat status {};
    const bool known = ::stat(file.c_str(), &status) == 0;
    const char* kind = !known                                               ? "cannot be looked at"
                       : S_ISFIFO(status.st_mode)                           ? "is a pipe (FIFO)"
                       : S_ISDIR(status.st_mode)                            ? "is a folder"
                       : S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) ? "is a device"
                                                                            : "is not a regular file";
    return "the driver's user data file " + file.string() + " " + kind +
           ": its user paper sizes and presets cannot be read or saved (put the file back or remove what stands in "
           "its place)";
}

} // namespace

void WarnOfUnusableUserDataFile(HANDLE printer)
{
    std::unique_ptr<UIProc::CDataManagerUIView> view = UIProc::CUIDataPackageUniv::OpenDataManager(
        SheetLine(printer), printer, UIProc::CallerKind::DocumentSheets);
    WCHAR path[kPathCapacity] = {};
    if (!view || !UserDataPath(*view, path))
        return;
    if (const std::string reason = UnusableUserDataFile(path); !reason.empty())
        zq::WarnOnce(reason);
}

bool CheckUserDataFile(UIProc::IUIDataManager& data, std::string& reason)
{
    WCHAR path[kPathCapacity] = {};
    if (!UserDataPath(data, path))
        return true;
    const std::filesystem::path file = zq::HostPathOf(path);
    if (std::string unusable = UnusableUserDataFile(path); !unusable.empty()) {
        reason = std::move(unusable);
        return false;
    }
    // A damaged file the driver found was told of (and where it went) as the
    // driver's engine loaded it. A file the driver could not take as its
    // storage at all (it cannot be opened) keeps nothing a dialog saves now:
    // the user is told why before a Save that would change nothing.
    UICore::CUICore* engine = data.GetUICore();
    const UICore::CModelInfo* model = engine ? engine->ModelInformation() : nullptr;
    auto* view = dynamic_cast<UIProc::CDataManagerUIView*>(&data);
    DataMgr::CDataManagerCommon* manager = view ? view->Get() : nullptr;
    if (model && !model->UserSource() && manager && !manager->GetUCFileManager()) {
        HANDLE probe = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                   nullptr);
        const DWORD error = probe == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
        if (probe != INVALID_HANDLE_VALUE)
            CloseHandle(probe);
        zq::WarnOnce("the driver's user data file " + file.string() + " cannot be opened" +
                     (error != ERROR_SUCCESS ? " (" + ErrorText(error) + ")" : std::string()) +
                     ": user paper sizes and presets saved now are not kept");
    }
    return true;
}

} // namespace zq::spool
