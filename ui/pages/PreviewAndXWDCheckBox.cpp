/*
 * Keeps a check box in step with a per-printer switch in the AUDF store, whose key is the
 * printer's driver name. The constructor reads the switch once, and OnClick writes it back to 0
 * when the box gets ticked.
 */
#include "ui/pages/PreviewAndXWDCheckBox.h"

#include "services/AUDFCtrl.h"
#include "ui/framework/UIDataManager.h"
#include "ui/pages/LayoutRules.h"

namespace UIProc {
namespace {

constexpr WCHAR kPreviewOff[] = u"PRINTPREVIEWOFF";
constexpr DWORD kArrangerValue = 2;

} // namespace

CPreviewAndXWDCheckBox::CPreviewAndXWDCheckBox(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                               CUIDataPackageCommon* package)
    : CCheckBox(dialog, node, package)
{
    IUIDataManager* data = GetDataManager();
    if (!data)
        return;
    printer_ = data->GetPrinterInfo2();
    store_ = data->GetAUDFController();
    DWORD value = 0;
    // A switch that cannot be read, or that holds a value other than 1, leaves switchedOff_ at 0,
    // and OnClick then writes nothing.
    if (store_ && printer_ && printer_->pDriverName &&
        store_->QueryDWORDValue(kAUDFPrinterRoot, printer_->pDriverName, nullptr, kPreviewOff, &value) && value == 1)
        switchedOff_ = 1;
}

int CPreviewAndXWDCheckBox::OnClick()
{
    // The base class handles the click first, so that IsChecked below tells the state after it.
    const int result = CCheckBox::OnClick();
    if (IsChecked() && switchedOff_ && store_ && printer_ && printer_->pDriverName)
        store_->SetDWORDValue(kAUDFPrinterRoot, printer_->pDriverName, nullptr, kPreviewOff, 0);
    return result;
}

int CPreviewAndXWDCheckBox::ResetToDefault()
{
    // Returning before the base call is what keeps the value 2 of the preview item through a
    // reset.
    if (GetFid() == LayoutFid::PreviewMode && ItemValue(GetDataManager(), GetFid()) == kArrangerValue)
        return 1;
    return CCheckBox::ResetToDefault();
}

} // namespace UIProc
