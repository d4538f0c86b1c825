// The lock box of the user paper size dialog: a new size is saved as the
// administrator's kind while it is checked.
#pragma once

#include "ui/framework/controls/CheckBox.h"

namespace UIProc {

class CCheckBoxAdminLockUserPaperSize : public CCheckBox {
public:
    CCheckBoxAdminLockUserPaperSize(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);
    void LoadValue() override;
    int AdjustState(int state) override;
    int OnClick() override;
};

} // namespace UIProc
