/*
 * Tries the adjustment chord, then the service chord, and leaves any other click to the base
 * class. The order matters when Z and 4 are held together: the adjustment branch returns in every
 * case, so the service dialog is not tried.
 */
#include "ui/productline/ExtendSettingButtonPage.h"

#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/productline/ExtendSettingButton.h"
#include "ui/productline/PrinterSettingButton.h"

namespace UIProc {

int CExtendSettingButtonPage::OnClick()
{
    IUIDataManager* data = GetDataManager();
    CDialogCommon* dialog = GetDialog();
    if (!data || !GetUIProcManager() || !dialog)
        return 0;
    // A module that cannot adjust makes the chord a plain click.
    if (IsControlAltChord(ChordKey::Adjustment)) {
        if (CallPrinterSettingModule(data, dialog->GetHwnd(), kPrinterAdjustmentExport) == PrinterSettingCall::Called)
            return 1;
        return CIconButton::OnClick();
    }
    if (data->IsItemAvailable(kServiceChordItem) && IsControlAltChord(ChordKey::Service)) {
        // Preset to cancelled, so the answer is 1 only if the dialog stores another result.
        int result = IDCANCEL;
        OpenDialog(&result, GetPackage(), kServiceDialogId);
        return result != IDCANCEL ? 1 : 0;
    }
    return CIconButton::OnClick();
}

} // namespace UIProc
