// A combo box offering the selectable elements of a list function by their
// display names; each item's data is the element id it stands for. The list
// is rebuilt only when the elements or their names changed, so that a
// refresh does not flicker; the selection follows the current value.
#pragma once

#include <string>

#include "ui/framework/ComCtrl.h"

namespace UIProc {

class CCombo : public CComCtrl, public ICombo {
public:
    using CComCtrl::CComCtrl;
    ~CCombo() override = default;

    DWORD GetControlType() override { return ControlType::Combo; }
    int IsValueChanged() override;
    void LoadValue() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
    DWORD GetElementID() override;
    int OnSelChange() override;
    int OnNotify(UINT code) override;

    virtual int AddString(LPCWSTR text);
    virtual int InsertString(int index, LPCWSTR text);
    virtual int SetItemData(int index, DWORD value);
    virtual void MeasureDropWidth(HDC dc, HFONT font);

    void ResetContent();
    void GetItemText(int index, std::u16string& text);
    int GetCount();
    int GetCurSel();
    int SetCurSel(int index);
    DWORD GetItemData(int index);
    void AdjustDropWidth();

protected:
    // The widest item text plus the font's average character and the extra
    // width each item carries.
    void SetDropWidthFor(HDC dc, HFONT font, int extraPerItem);

    // Lists the function's shown elements by name, refilled only when the
    // model's elements or their names changed since the last fill; false
    // when there is nothing to select in (no data, UI manager or resources,
    // or a control the UI information empties).
    bool FillShownElements();
    // Whether the items already are the elements, in order, by id and name.
    bool ListMatches(const std::vector<DWORD>& ids, const std::vector<std::u16string>& names);
};

} // namespace UIProc
