// The print-preview check box, which also stands for the job-arranging
// tool: ticking it clears the store's switch that had turned the preview
// off, and a reset leaves the tool's value alone.
#pragma once

#include "platform/spooler/Printers.h"
#include "ui/framework/controls/CheckBox.h"

class IAUDFCtrl;

namespace UIProc {

class CPreviewAndXWDCheckBox : public CCheckBox {
public:
    CPreviewAndXWDCheckBox(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);
    int OnClick() override;
    int ResetToDefault() override;
    DWORD IsPreviewSwitchedOff() const { return switchedOff_; }

private:
    const PRINTER_INFO_2W* printer_ = nullptr;
    IAUDFCtrl* store_ = nullptr;
    DWORD switchedOff_ = 0;
};

} // namespace UIProc
