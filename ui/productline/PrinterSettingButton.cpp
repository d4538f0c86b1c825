/*
 * Hands the printer over to the outside setting module: finds its path, loads it, looks up the
 * export and calls it. The result tells at which step the call ended, and the button reduces that
 * to 0 or 1.
 */
#include "ui/productline/PrinterSettingButton.h"

#include "services/DllModule.h"
#include "services/FilePath.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"

namespace UIProc {
namespace {

constexpr DWORD kLanguageFunction = 114;

using PrinterSettingFn = int (*)(HWND parent, WORD language, LPCWSTR printerName, DWORD reserved);

} // namespace

PrinterSettingCall CallPrinterSettingModule(IUIDataManager* data, HWND window, const char* exportName)
{
    // A null data manager gives null paths and so ends as NoPath; the uses of data further down
    // rely on that return.
    IFilePath* paths = data ? data->GetFilePathManager() : nullptr;
    WCHAR path[kPrinterSettingModuleChars] = {};
    if (!paths || !paths->GetPath(kPrinterSettingModulePathId, path, kPrinterSettingModuleChars, nullptr) ||
        path[0] == u'\0')
        return PrinterSettingCall::NoPath;
    // The module is a local object, so it stays loaded during the call and is released on every
    // way out.
    FileUtil::CDllModule module;
    if (!module.Load(path, false))
        return PrinterSettingCall::NoModule;
    const auto call = module.Export<PrinterSettingFn>(exportName);
    if (!call)
        return PrinterSettingCall::NoExport;
    const PRINTER_INFO_2W* printer = data->GetPrinterInfo2();
    const auto language = static_cast<WORD>(data->GetItemValue(kLanguageFunction, 0));
    // Without printer information the export gets a null name.
    call(window, language, printer ? printer->pPrinterName : nullptr, 0);
    return PrinterSettingCall::Called;
}

int CPrinterSettingButton::OnClick()
{
    CDialogCommon* dialog = GetDialog();
    if (!GetDataManager() || !GetUIProcManager() || !dialog)
        return 0;
    return CallPrinterSettingModule(GetDataManager(), dialog->GetHwnd(), kPrinterSettingExport) ==
                   PrinterSettingCall::NoPath
               ? 0
               : 1;
}

} // namespace UIProc
