#include "ui/dialogs/DialogOutputSettings.h"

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
    if (HWND sheet = SheetWindow())
        EnableWindow(sheet, TRUE);
    return 1;
}

int CDialogOutputSettings::OnOK()
{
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

int COutputFileRadio::Output(CDialogOutputSettings& dialog)
{
    return SaveSettingsFile(*this, dialog.GetHwnd(), dialog.Sources()) == OutputResult::Done ? 1 : 0;
}

int COutputPrintSettingsFileButton::OnClick()
{
    CDialogCommon* dialog = GetDialog();
    if (!dialog)
        return 0;
    const SOutputSources sources{GetDataManager(), GetUIProcManager()};
    return SaveSettingsFile(*this, dialog->GetHwnd(), sources) == OutputResult::Done ? 1 : 0;
}

} // namespace UIProc
