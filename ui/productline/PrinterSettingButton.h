// The page line's printer-setting button: it always hands the printer to the
// outside printer-setting module (the driver INI file's PrtSettingModule)
// with the button's dialog window, the UI language and the printer name. The
// extended-setting button of the page line calls the same module for its
// adjustment chord.
#pragma once

#include "ui/framework/controls/Button.h"

namespace UIProc {

class IUIDataManager;

// The driver INI file's path id of the printer-setting module and the
// characters of its path.
inline constexpr DWORD kPrinterSettingModulePathId = 180;
inline constexpr DWORD kPrinterSettingModuleChars = 384;

// How a call of the printer-setting module ended.
enum class PrinterSettingCall { NoPath, NoModule, NoExport, Called };

// Resolves, loads and frees the module for one call of the export with
// (window, function 114 as the language, printer name, 0); the export's own
// result is not used.
PrinterSettingCall CallPrinterSettingModule(IUIDataManager* data, HWND window, const char* exportName);

inline constexpr char kPrinterSettingExport[] = "ZQPrinterSetting";
inline constexpr char kPrinterAdjustmentExport[] = "ZQPrinterAdjustmentSetting";

class CPrinterSettingButton : public CButton {
public:
    using CButton::CButton;

    // 0 without the data manager, UI manager or dialog, or when the module's
    // path does not resolve; 1 otherwise, whether or not the module loaded.
    int OnClick() override;
};

} // namespace UIProc
