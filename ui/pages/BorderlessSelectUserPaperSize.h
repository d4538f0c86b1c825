// The borderless selectors of the user paper size dialog: two radios
// (values 0 and 1) or a check box that set whether the size is borderless.
#pragma once

#include <type_traits>

#include "ui/framework/controls/CheckBox.h"
#include "ui/framework/controls/Radio.h"
#include "ui/pages/DialogUserPaperSize.h"

namespace UIProc {

// Shares one implementation between radio and check box. The choice lives in the dialog's
// borderless field: LoadValue shows it and OnClick writes it, after which the dialog is refreshed.
template <typename Base>
class CBorderlessSelectUserPaperSize : public Base {
public:
    CBorderlessSelectUserPaperSize(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                                   DWORD value)
        : Base(dialog, node, package), value_(value)
    {
    }

    void LoadValue() override
    {
        auto* dialog = Owner();
        if (!dialog)
            return;
        // A check box is checked for any value but 0, a radio for its own value alone.
        const bool checked = IsCheckBox() ? dialog->borderless != 0 : dialog->borderless == value_;
        SendMessageW(this->GetHwnd(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    }

    int OnClick() override
    {
        auto* dialog = Owner();
        if (!dialog)
            return 0;
        const bool checked = SendMessageW(this->GetHwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED;
        // For a check box value_ follows the click, replacing the constructor's value; a radio
        // keeps its value, and a click that leaves it unchecked changes nothing.
        if (IsCheckBox())
            value_ = checked ? 1 : 0;
        else if (!checked)
            return 1;
        // The field is set first, so that OnBorderlessChanged and Refresh see the new choice.
        dialog->borderless = value_;
        dialog->OnBorderlessChanged();
        dialog->Refresh();
        return 1;
    }

private:
    CDialogUserPaperSize* Owner() { return dynamic_cast<CDialogUserPaperSize*>(this->GetDialog()); }
    static constexpr bool IsCheckBox() { return std::is_same_v<Base, CCheckBox>; }

    DWORD value_;
};

using CRadioBorderlessSelectUserPaperSize = CBorderlessSelectUserPaperSize<CRadio>;
using CCheckBorderlessSelectUserPaperSize = CBorderlessSelectUserPaperSize<CCheckBox>;

} // namespace UIProc
