// A list box offering the selectable elements of a list function by their
// display names, each entry carrying its element id. Choosing an entry
// stores it; the refresh that follows leaves the list box itself alone, so
// that its entries and scroll position stay.
#pragma once

#include <string>

#include "ui/framework/ComCtrl.h"

namespace UIProc {

class CListBox : public CComCtrl, public IListBox {
public:
    using CComCtrl::CComCtrl;
    ~CListBox() override = default;

    DWORD GetControlType() override { return ControlType::ListBox; }
    int ResetToDefault() override;
    int IsValueChanged() override;
    void LoadValue() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
    DWORD GetElementID() override;
    int OnSelChange() override;

    int GetCount();
    DWORD GetItemData(int index);
    int GetSel(int index);
    int SetCurSel(int index);
    int SetItemData(int index, DWORD data);
    int SetSel(int index, BOOL select);
    void GetItemText(int index, std::u16string& text);

private:
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam)
    {
        return SendMessageW(GetHwnd(), message, wParam, lParam);
    }
};

} // namespace UIProc
