// The printing preferences of an installed printer run in the test's own
// process, through the sheet entry points of the driver module the printer
// names, as the spooler's UI runs them, and readers of what the open sheet
// shows a user: the current-settings list (the popup's list) and the list of
// the presets dialog.
//
// A test program that includes this header links the UI libraries
// (zqui_pages and what it needs), whose classes the readers ask the open
// sheet's objects through.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Module.h"
#include "platform/WinSpoolDriver.h"
#include "platform/spooler/Printers.h"
#include "platform/ui/ComPropSheet.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/UiDriver.h"
#include "tests/support/ListViewItems.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIDataPackageCommon.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/CurrentSettingsList.h"
#include "ui/pages/CurrentSettingsSource.h"
#include "uires/UIResource.h"

namespace zq::test {

// The object behind a dialog or page of the driver's UI; null for another
// window.
inline UIProc::CDialogCommon* DialogObject(HWND dialog)
{
    return static_cast<UIProc::CDialogCommon*>(GetPropW(dialog, UIProc::kDialogObjectProperty));
}

// The page of the sheet made from the dialog of this id, made the current
// page; null when the sheet has none.
inline HWND PageOf(HWND sheet, WORD dialogId)
{
    for (int page = 0; SendMessageW(sheet, PSM_INDEXTOPAGE, static_cast<WPARAM>(page), 0) != 0; ++page) {
        SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(page), 0);
        HWND window = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        UIProc::CDialogCommon* object = DialogObject(window);
        if (object && object->GetDialogId() == dialogId)
            return window;
    }
    return nullptr;
}

// The driver module of an open printer, loaded from the configuration file
// its driver names, with its document and device sheet entry points.
class DriverSheets {
public:
    DriverSheets(HANDLE printer, std::u16string name) : printer_(printer), name_(std::move(name))
    {
        DWORD needed = 0;
        GetPrinterDriverW(printer_, nullptr, 2, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed);
        if (needed == 0 || !GetPrinterDriverW(printer_, nullptr, 2, buffer.data(), needed, &needed))
            return;
        module_ = LoadLibraryW(reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data())->pConfigFile);
        if (!module_)
            return;
        document_ = reinterpret_cast<PFNPROPSHEETUI>(
            reinterpret_cast<void*>(GetProcAddress(module_, "DrvDocumentPropertySheets")));
        device_ = reinterpret_cast<PFNPROPSHEETUI>(
            reinterpret_cast<void*>(GetProcAddress(module_, "DrvDevicePropertySheets")));
    }
    ~DriverSheets()
    {
        if (module_)
            FreeLibrary(module_);
    }
    DriverSheets(const DriverSheets&) = delete;
    DriverSheets& operator=(const DriverSheets&) = delete;

    bool Loaded() const { return document_ != nullptr && device_ != nullptr; }
    PFNPROPSHEETUI Document() const { return document_; }
    PFNPROPSHEETUI Device() const { return device_; }

    // Opens the printing preferences with the DEVMODE given (the printer's
    // defaults without one), runs the script on the sheet and ends it with
    // OK or Cancel; the DEVMODE given back after OK, nothing after Cancel.
    // `shown`, when given, receives what the sheet answered (CPSUI_OK, ...).
    std::vector<BYTE> RunDocumentSheet(std::vector<BYTE> in, const std::function<void(HWND sheet)>& script, bool ok,
                                       LONG* shown = nullptr)
    {
        DOCUMENTPROPERTYHEADER header{};
        header.cbSize = sizeof(header);
        header.hPrinter = printer_;
        header.pszPrinterName = name_.data();
        const LONG size = document_(nullptr, reinterpret_cast<LPARAM>(&header));
        if (size <= 0) {
            ADD_FAILURE() << "the size query";
            return {};
        }
        std::vector<BYTE> out(static_cast<std::size_t>(size));
        header.pdmIn = in.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(in.data());
        header.pdmOut = reinterpret_cast<DEVMODEW*>(out.data());
        header.cbOut = static_cast<DWORD>(out.size());
        header.fMode = DM_OUT_BUFFER | DM_PROMPT | (in.empty() ? 0 : DM_IN_BUFFER);
        bool ran = false;
        zq::ui::QueuePropertySheetScript([&](HWND sheet) {
            ran = true;
            script(sheet);
            SendMessageW(sheet, PSM_PRESSBUTTON, ok ? PSBTN_OK : PSBTN_CANCEL, 0);
        });
        DWORD result = 0;
        const LONG answered = CommonPropertySheetUIW(nullptr, document_, reinterpret_cast<LPARAM>(&header), &result);
        if (shown)
            *shown = answered;
        EXPECT_TRUE(ran) << "the sheet was not shown";
        zq::ui::ClearScripts();
        if (!ok)
            out.clear();
        return out;
    }

private:
    HANDLE printer_;
    std::u16string name_;
    HMODULE module_ = nullptr;
    PFNPROPSHEETUI document_ = nullptr;
    PFNPROPSHEETUI device_ = nullptr;
};

// The value of the current-settings list's two-sided line (the popup's list)
// as the sheet's own settings give it; empty without one.
inline std::u16string TwoSidedLine(HWND page)
{
    UIProc::CUIDataPackageCommon* package = DialogObject(page)->GetPackage();
    UIProc::CUIProcManagerCommon* manager = package->GetUIProcManager();
    UIProc::IUIDataManager* data = package->GetDataManager();
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    if (!manager || !engine || !resources)
        return {};
    UIProc::CCurrentSettingsSource source(*manager, *data, *engine, *resources, false);
    for (const UIProc::SCurrentSettingsLine& line :
         UIProc::BuildCurrentSettingsLines(source, UIProc::CurrentSettingsListKind::Full))
        if (line.label == u"Two-Sided:")
            return line.value;
    return {};
}

// The current value the presets dialog's settings list (291, opened with the
// main page's Presets button) gives the function of that name.
inline std::u16string PresetListValue(HWND page, const std::u16string& function)
{
    std::u16string value;
    zq::ui::SetDialogScript(291, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, 1855);
        const auto rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < rows; ++row)
            if (ListViewCellText(list, row) == function)
                value = ListViewCellText(list, row, 1);
        EndDialog(dialog, IDCANCEL);
    });
    zq::ui::ClickButton(GetDlgItem(page, 1042));
    return value;
}

} // namespace zq::test
