/*
 * Sends the list of current settings to this printer, another printer or a file, depending on
 * which radio is checked. The radios store nothing; OK walks through the dialog's controls, and
 * the checked radio runs its Output with the sources the dialog supplies. A result of Done counts
 * as success, and another one refuses the OK. The separate button saves the file straight from its
 * click and also works outside this dialog.
 */
#include "ui/dialogs/DialogOutputSettings.h"

#include "platform/spooler/Printers.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"

namespace UIProc {

CDialogOutputSettings::CDialogOutputSettings(WORD dialogId, CUIDataPackageCommon* package, int useQualityNameTable)
    : CDialogCommon(dialogId, package), useQualityNameTable_(useQualityNameTable)
{
}

// The property sheet is the owner of the dialog's owner.
HWND CDialogOutputSettings::SheetWindow() const
{
    HWND owner = GetHwnd() ? GetParent(GetHwnd()) : nullptr;
    return owner ? GetParent(owner) : nullptr;
}

int CDialogOutputSettings::OnInitDialog()
{
    if (HWND sheet = SheetWindow())
        EnableWindow(sheet, FALSE);
    return 1;
}

int CDialogOutputSettings::OnDestroy()
{
    // Undoes the disabling in OnInitDialog; without it the property sheet would stay unusable
    // after the dialog closes.
    if (HWND sheet = SheetWindow())
        EnableWindow(sheet, TRUE);
    return 1;
}

int CDialogOutputSettings::OnOK()
{
    // Unchecked radios answer 1 without doing anything, so the walk goes on to the checked one;
    // the first 0 ends it.
    for (const auto& [type, control] : Controls())
        if (control->OnOK() == 0)
            return 0;
    return 1;
}

int COutputRadio::OnOK()
{
    auto* dialog = dynamic_cast<CDialogOutputSettings*>(GetDialog());
    if (!dialog || !GetHwnd() || SendMessageW(GetHwnd(), BM_GETCHECK, 0, 0) != BST_CHECKED)
        return 1;
    return Output(*dialog);
}

int COutputMyselfRadio::OnInit()
{
    if (GetHwnd())
        SendMessageW(GetHwnd(), BM_SETCHECK, BST_CHECKED, 0);
    return 1;
}

int COutputMyselfRadio::Output(CDialogOutputSettings& dialog)
{
    return PrintOnThisPrinter(*this, dialog.GetHwnd(), dialog.GetEditLevel(), dialog.Sources()) == OutputResult::Done
               ? 1
               : 0;
}

namespace {

// The local and connected printers; empty when they cannot be listed.
std::vector<SPrinterName> InstalledPrinters()
{
    constexpr DWORD kFlags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0;
    DWORD count = 0;
    // The first call passes no buffer and only learns the size needed. If printers are added
    // before the second call, that size may be too small and the list comes back empty.
    EnumPrintersW(kFlags, nullptr, 2, nullptr, 0, &needed, &count);
    if (needed == 0)
        return {};
    std::vector<BYTE> buffer(needed);
    if (!EnumPrintersW(kFlags, nullptr, 2, buffer.data(), needed, &needed, &count))
        return {};
    // The strings in the records point into buffer, so they are copied before it goes away; a null
    // pointer becomes an empty string.
    const auto text = [](LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); };
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    std::vector<SPrinterName> printers;
    for (DWORD i = 0; i < count; ++i)
        printers.push_back({text(info[i].pPrinterName), text(info[i].pDriverName), text(info[i].pPortName)});
    return printers;
}

} // namespace

COutputSelectPrinterRadio::COutputSelectPrinterRadio(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                                     CUIDataPackageCommon* package)
    : COutputRadio(dialog, node, package), printers_(InstalledPrinters())
{
}

int COutputSelectPrinterRadio::AdjustState(int state)
{
    // One printer or none leaves nothing else to choose, so the radio is disabled; a hidden one
    // stays hidden.
    return printers_.size() < 2 && state != ControlState::Hidden ? ControlState::Disabled : state;
}

int COutputSelectPrinterRadio::Output(CDialogOutputSettings& dialog)
{
    const SOutputSources sources = dialog.Sources();
    const PRINTER_INFO_2W* info = sources.data ? sources.data->GetPrinterInfo2() : nullptr;
    const SPrinterName* other = nullptr;
    // Picks the first printer whose name differs from this one's; other stays null when this
    // printer's name is unknown or no name differs.
    for (const SPrinterName& printer : printers_) {
        if (info && info->pPrinterName && printer.printer != info->pPrinterName) {
            other = &printer;
            break;
        }
    }
    return PrintOnChosenPrinter(*this, dialog.GetHwnd(), sources, other) == OutputResult::Done ? 1 : 0;
}

int COutputFileRadio::Output(CDialogOutputSettings& dialog)
{
    return SaveSettingsFile(*this, dialog.GetHwnd(), dialog.Sources()) == OutputResult::Done ? 1 : 0;
}

int COutputPrintSettingsFileButton::OnClick()
{
    CDialogCommon* dialog = GetDialog();
    if (!dialog)
        return 0;
    // Outside its own dialog the quality reads as the element's name.
    auto* own = dynamic_cast<CDialogOutputSettings*>(dialog);
    const SOutputSources sources = own ? own->Sources() : SOutputSources{GetDataManager(), GetUIProcManager()};
    return SaveSettingsFile(*this, dialog->GetHwnd(), sources) == OutputResult::Done ? 1 : 0;
}

} // namespace UIProc
