// The base of the driver's list views: it stores nothing by itself; it
// prepares label and info tips when asked to and offers column and item
// helpers to the list views derived from it.
#pragma once

#include "ui/framework/ComCtrl.h"

namespace UIProc {

class CListView : public CComCtrl, public IListView {
public:
    CListView(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package, DWORD tipsMode);

    DWORD GetControlType() override { return ControlType::ListView; }
    int OnInit() override;
    int OnNotify(NMHDR*) override { return 1; }
    DWORD GetTipsMode() override { return tipsMode_; }
    // The info tip of an item; 0 (no tip) here.
    virtual int GetInfoTipText(int, LPWSTR, int) { return 0; }

    // The new column's index; -1 when the text cannot be copied.
    int InsertColumn(int column, LPCWSTR text, int capacity, int width, int subItem);
    int InsertItem(int item, LPCWSTR text, int capacity);
    LPARAM GetItemParam(int item);

private:
    DWORD tipsMode_ = 0;
};

} // namespace UIProc
