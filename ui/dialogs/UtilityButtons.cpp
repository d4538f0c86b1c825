/*
 * Carries out the clicks of buttons that pass work on: to the shell's printer commands, to another
 * dialog, to a cloud-print or device-operation module, or to a companion-program launcher. The
 * handlers check the managers and the dialog they need first, and the helpers turn path ids and
 * printer data into what the modules take. Modules and launchers are held by local objects, so
 * none is kept between clicks. The return value does not always report success: some handlers give
 * 1 although the program or module did not start.
 */
#include "ui/dialogs/UtilityButtons.h"

#include <array>
#include <memory>

#include "datamgr/DataManagerCommon.h"
#include "datamgr/UIInfoCommon.h"
#include "formats/CloudPrintConnector.h"
#include "platform/FileApi.h"
#include "platform/Module.h"
#include "platform/Process.h"
#include "services/DllModule.h"
#include "services/ExtModuleAPI.h"
#include "services/ExtModuleCtrl.h"
#include "services/FilePath.h"
#include "ui/framework/DataManagerUIView.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"

namespace UIProc {
namespace {

// UI entries whose state 3 opens the extended-setting chords.
constexpr DWORD kFirstChordEntry = 510;
constexpr DWORD kSecondChordEntry = 512;
constexpr DWORD kChordOpen = 3;
constexpr int kFirstChordKey = 0x31;
constexpr int kSecondChordKey = 0x32;
constexpr SHORT kKeyDown = static_cast<SHORT>(0x8000);

constexpr FileUtil::FilePathId kCloudPrintModulePathId = 47;
constexpr FileUtil::FilePathId kDeviceOperationCorePathId = 35;
constexpr DWORD kModulePathChars = 384;
constexpr DWORD kDeviceOperationBindFlags = 18;

// The destination change asks the printer for every piece of its information.
constexpr ULONGLONG kAllInformation = ~0ULL;
constexpr DWORD kDestinationFailedMessage = 58;
constexpr DWORD kDestinationUpdatedMessage = 79;

// The high bit says the key is down; the low bit is the toggle state and is masked off.
bool KeyHeld(int key) { return (GetKeyState(key) & kKeyDown) != 0; }

DWORD UIEntry(IUIDataManager& data, DWORD item)
{
    DWORD state = 0;
    DataMgr::CUIInfoCommon* info = data.GetUIInfo();
    // A missing info object or unknown entry reads as 0, which never equals kChordOpen, so the
    // chord stays off.
    return info && info->GetSubFunctionState(item, &state) ? state : 0;
}

DataMgr::CDataManagerCommon* HubOf(CComCtrl& control)
{
    // Null when the control's data manager is not this kind of view; callers must check it.
    auto* view = dynamic_cast<CDataManagerUIView*>(control.GetDataManager());
    return view ? view->Get() : nullptr;
}

bool ResolvePath(IUIDataManager& data, FileUtil::FilePathId id, std::u16string& path)
{
    IFilePath* paths = data.GetFilePathManager();
    WCHAR buffer[kModulePathChars] = {};
    // The path is written only on success and is left as it was otherwise.
    if (!paths || !paths->GetPath(id, buffer, kModulePathChars, nullptr))
        return false;
    path = buffer;
    return true;
}

LPCWSTR PrinterName(IUIDataManager& data)
{
    // The pointer belongs to the printer info structure and is not a copy; it is null without that
    // structure.
    const PRINTER_INFO_2W* info = data.GetPrinterInfo2();
    return info ? info->pPrinterName : nullptr;
}

LPCWSTR DriverName(IUIDataManager& data)
{
    const DRIVER_INFO_2W* info = data.GetDriverInfo2();
    return info ? info->pName : nullptr;
}

WORD UILanguage(IUIDataManager& data) { return static_cast<WORD>(data.GetItemValue(UIItem::LanguageChoice, 0)); }

// The cloud-print connector module, loaded for one call.
bool LoadCloudPrintModule(IUIDataManager& data, FileUtil::CDllModule& module, bool* resolved)
{
    std::u16string path;
    *resolved = ResolvePath(data, kCloudPrintModulePathId, path);
    // resolved separates a path that could not be found from a module that would not load, which
    // the remote print log button answers differently.
    return *resolved && module.Load(path.c_str(), false);
}

// Binds the device-operation core module for the printer.
bool BindDeviceOperationCore(CExtModuleBinding& core, IUIDataManager& data, LPCWSTR printerName)
{
    std::u16string path;
    // Without a path no bind is tried; the caller's binding object holds the module.
    return ResolvePath(data, kDeviceOperationCorePathId, path) &&
           core.Bind(printerName, kDeviceOperationBindFlags, path.c_str());
}

} // namespace

// A printer the shell does not know by its local name may be a network
// printer's connection.
int CPrintQueueButton::OnClick()
{
    IUIDataManager* data = GetDataManager();
    if (!data || !GetDialog() || !PrinterName(*data))
        return 0;
    HWND owner = GetDialog()->GetHwnd();
    if (SHInvokePrinterCommandW(owner, PRINTACTION_OPEN, PrinterName(*data), nullptr, FALSE))
        return 1;
    // Tried only after the local open failed, and its result becomes the result of the click.
    return SHInvokePrinterCommandW(owner, PRINTACTION_OPENNETPRN, PrinterName(*data), nullptr, FALSE);
}

int CExtendSettingCommonButton::OnClick()
{
    IUIDataManager* data = GetDataManager();
    CUIProcManagerCommon* manager = GetUIProcManager();
    if (!data || !manager)
        return CButton::OnClick();
    // Starts at zero, so a line that fills in no dialog ids ends in the ordinary click below.
    std::array<WORD, 2> dialogs{};
    manager->GetExtendedSettingsDialogIds(dialogs);
    DWORD chosen = 0;
    // The chord needs both its entry at 3 and the keys held: with entry 510 at 3, Ctrl+1 picks
    // dialogs[0]. It is tested first, so it wins when both chords are held.
    if (UIEntry(*data, kFirstChordEntry) == kChordOpen && KeyHeld(VK_CONTROL) && KeyHeld(kFirstChordKey))
        chosen = dialogs[0];
    else if (UIEntry(*data, kSecondChordEntry) == kChordOpen && KeyHeld(VK_CONTROL) && KeyHeld(kSecondChordKey))
        chosen = dialogs[1];
    if (chosen == 0)
        return CButton::OnClick();
    // Preset to cancel, so a dialog that never sets a result counts as cancelled and gives 0.
    int result = IDCANCEL;
    OpenDialog(&result, GetPackage(), chosen);
    return result == IDCANCEL ? 0 : 1;
}

int CRemotePrintLogButton::OnClick()
{
    IUIDataManager* data = GetDataManager();
    if (!data || !GetUIProcManager() || !GetDialog())
        return 0;
    FileUtil::CDllModule module;
    bool resolved = false;
    if (!LoadCloudPrintModule(*data, module, &resolved))
        return resolved ? 1 : 0;
    // A module without this export is passed over and the click still returns 1.
    if (auto queue = module.Export<CloudPrint::WMTServerQueueFn>(CloudPrint::kServerQueueExport))
        queue(PrinterName(*data), GetDialog()->GetHwnd(), UILanguage(*data));
    return 1;
}

int CTarvexLiteButton::OnClick()
{
    DataMgr::CDataManagerCommon* hub = HubOf(*this);
    if (!hub)
        return 0;
    std::unique_ptr<CommuUtil::CExtModuleCtrl> launcher = hub->CreateExtModuleCtrl();
    // The launcher's own result is returned, unlike the retry button, which returns 1 whatever the
    // launcher does.
    return launcher ? launcher->Run(CommuUtil::kExtProgramArrangerAlways) : 0;
}

int CRetryConnectPrinterButton::AdjustState(int state)
{
    // Hidden is kept before the module is looked for; otherwise a missing module would turn a
    // hidden button into a disabled, visible one.
    if (state == ControlState::Hidden)
        return state;
    std::u16string path;
    // The module is looked for as it will be loaded: by its Windows name.
    if (!GetDataManager() || !ResolvePath(*GetDataManager(), kDeviceOperationCorePathId, path) ||
        !zq::ModuleFileExists(path))
        return ControlState::Disabled;
    return CIconButton::AdjustState(state);
}

int CRetryConnectPrinterButton::OnClick()
{
    if (!GetDataManager() || !GetUIProcManager())
        return 0;
    DataMgr::CDataManagerCommon* hub = HubOf(*this);
    std::unique_ptr<CommuUtil::CExtModuleCtrl> launcher = hub ? hub->CreateExtModuleCtrl() : nullptr;
    // Launch depends on a successful Initialize with the printer handle. Tool option 1 selects the
    // program with its dialog, any other value the one without.
    if (launcher && launcher->Initialize(hub->GetPrinterHandle(), CommuUtil::kExtNoJob))
        launcher->Launch(toolOption_ == 1 ? CommuUtil::kExtProgramDeviceOp : CommuUtil::kExtProgramDeviceOpNoDialog);
    return 1;
}

int CChangeDestPrinterButton::OnClick()
{
    IUIDataManager* data = GetDataManager();
    if (!data || !GetUIProcManager() || !GetDialog())
        return 0;
    {
        // The block ends the connector module's object before the device-operation core is bound;
        // the sign-in needs nothing from it later.
        FileUtil::CDllModule module;
        bool resolved = false;
        if (!LoadCloudPrintModule(*data, module, &resolved))
            return 0;
        auto authenticate = module.Export<CloudPrint::WMTAuthenticateFn>(CloudPrint::kAuthenticateExport);
        // Anything but 0 from the sign-in ends the click here, before the printer is asked about
        // its model.
        if (!authenticate ||
            authenticate(GetDialog()->GetHwnd(), UILanguage(*data), CloudPrint::kAuthenticateForDestination,
                         PrinterName(*data), DriverName(*data)) != 0)
            return 0;
    }
    CExtModuleBinding core;
    if (!BindDeviceOperationCore(core, *data, PrinterName(*data)))
        return 0;
    const BOOL changed = core.Api().CheckModelNameHasChanged(core.Api().context);
    // Three outcomes: below 0 the check failed and a message is shown, 1 means a new model and
    // goes on, and anything else means no change, which succeeds silently.
    if (changed < 0) {
        ShowFunctionMessage(kDestinationFailedMessage, {});
        return 0;
    }
    if (changed != 1)
        return 1;
    // The new model's information first (0 when taken); its configuration
    // file after (non-zero when taken).
    if (core.Api().UpdatePrinterInfo(core.Api().context, kAllInformation, 0) != 0) {
        ShowFunctionMessage(kDestinationFailedMessage, {});
        return 0;
    }
    if (!core.Api().UpdateCFGXFile(core.Api().context, kAllInformation, 0))
        return 0;
    // Shown only when both the printer information and the configuration file were taken; an
    // unchanged model returns earlier without it.
    ShowFunctionMessage(kDestinationUpdatedMessage, {});
    return 1;
}

} // namespace UIProc
