// A combo box on a "ComboBoxEx32" window, whose items can carry images. Its
// window is subclassed so that, in a right-to-left dialog, items are drawn
// with a right-to-left device context.
#pragma once

#include "ui/framework/controls/Combo.h"

namespace UIProc {

class CComboEx : public CCombo {
public:
    CComboEx(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);
    ~CComboEx() override;

    int AddString(LPCWSTR text) override { return InsertString(-1, text); }
    int InsertString(int index, LPCWSTR text) override;

    static LRESULT ComboExSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    WNDPROC previousProc_ = nullptr;
};

} // namespace UIProc
