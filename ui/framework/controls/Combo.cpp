/*
 * Keeps a combo box in step with a list function. LoadValue has FillShownElements bring the items
 * up to date and then selects the one whose data equals the current value. In the other direction
 * GetElementID reads the selected item's data, which IsValueChanged compares and StoreValue
 * stores. When the list drops down, its width is measured from the item texts.
 */
#include "ui/framework/controls/Combo.h"

#include <algorithm>

#include "platform/gdi/WinGdi.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/framework/controls/CheckBox.h"
#include "uires/UIResource.h"
#include "uires/USTControlInfo.h"

namespace UIProc {

int CCombo::AddString(LPCWSTR text)
{
    return static_cast<int>(SendMessageW(GetHwnd(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}

int CCombo::InsertString(int index, LPCWSTR text)
{
    return static_cast<int>(
        SendMessageW(GetHwnd(), CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}

int CCombo::SetItemData(int index, DWORD value)
{
    return static_cast<int>(SendMessageW(GetHwnd(), CB_SETITEMDATA, static_cast<WPARAM>(index), value));
}

void CCombo::ResetContent() { SendMessageW(GetHwnd(), CB_RESETCONTENT, 0, 0); }
int CCombo::GetCount() { return static_cast<int>(SendMessageW(GetHwnd(), CB_GETCOUNT, 0, 0)); }
int CCombo::GetCurSel() { return static_cast<int>(SendMessageW(GetHwnd(), CB_GETCURSEL, 0, 0)); }

int CCombo::SetCurSel(int index)
{
    return static_cast<int>(SendMessageW(GetHwnd(), CB_SETCURSEL, static_cast<WPARAM>(index), 0));
}

DWORD CCombo::GetItemData(int index)
{
    return static_cast<DWORD>(SendMessageW(GetHwnd(), CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

void CCombo::GetItemText(int index, std::u16string& text)
{
    const auto length = static_cast<int>(SendMessageW(GetHwnd(), CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0));
    // An empty item or an error (-1) leaves the caller's string untouched, so pass in an empty
    // one.
    if (length < 1)
        return;
    // The reported length leaves out the terminating null that CB_GETLBTEXT also writes, hence the
    // extra character.
    std::u16string buffer(static_cast<std::size_t>(length) + 1, u'\0');
    SendMessageW(GetHwnd(), CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    text.assign(buffer.c_str());
}

int CCombo::OnSelChange() { return CommitUserChange(nullptr); }

int CCombo::OnNotify(UINT code)
{
    // CBN_DROPDOWN arrives before the list is visible, so the new width already applies to this
    // opening.
    if (LOWORD(code) == CBN_DROPDOWN)
        AdjustDropWidth();
    return 1;
}

// With nothing selected the index is -1, and the CB_ERR answer becomes 0xFFFFFFFF as a DWORD.
DWORD CCombo::GetElementID() { return GetItemData(GetCurSel()); }

int CCombo::IsValueChanged()
{
    // Without a manager there is nothing to compare with, and the value counts as changed.
    if (!GetUIProcManager())
        return 1;
    return CurrentValue() != GetElementID() ? 1 : 0;
}

int CCombo::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra)
{
    return CCheckBox::StoreElement(*this, mode, messages, optionA, optionB, extra);
}

// Needs ids and names of equal length, as both are read with one index. The count is compared
// first, so every index used below names an existing item.
bool CCombo::ListMatches(const std::vector<DWORD>& ids, const std::vector<std::u16string>& names)
{
    if (static_cast<int>(ids.size()) != GetCount())
        return false;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        std::u16string text;
        GetItemText(static_cast<int>(i), text);
        if (GetItemData(static_cast<int>(i)) != ids[i] || text != names[i])
            return false;
    }
    return true;
}

bool CCombo::FillShownElements()
{
    IUIDataManager* data = GetDataManager();
    CUIProcManagerCommon* manager = GetUIProcManager();
    if (!data || !manager)
        return false;
    // Returning false after emptying the list also keeps LoadValue from looking for a selection.
    if (manager->IsFlagged800(GetNode()) == 1) {
        ResetContent();
        return false;
    }
    IUIResource* resources = data->GetUIResource();
    if (!resources)
        return false;
    const DWORD fid = GetFid();
    UICore::AccessorList elements;
    manager->GetFunctionElements(fid, &elements, 0, 0);
    std::vector<DWORD> ids;
    std::vector<std::u16string> names;
    for (const UICore::CNodeDataAccessor& element : elements) {
        ids.push_back(element.id2);
        names.emplace_back();
        resources->GetElementName(fid, element.id2, names.back());
    }
    if (!ListMatches(ids, names)) {
        ResetContent();
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (!manager->IsElementShown(fid, ids[i]))
                continue;
            // Index -1 appends without sorting, which keeps the model's order. The call is
            // virtual, so an extended combo box inserts in its own way; the returned index ties
            // the id to the item just added.
            const int index = InsertString(-1, names[i].c_str());
            SetItemData(index, ids[i]);
        }
    }
    return true;
}

void CCombo::LoadValue()
{
    if (!FillShownElements())
        return;
    const DWORD current = CurrentValue();
    for (int i = 0, count = GetCount(); i < count; ++i) {
        if (GetItemData(i) == current) {
            // CB_SETCURSEL sends no selection change notification, so this does not come back
            // through OnSelChange. If no item has the current value, the selection is left alone.
            SetCurSel(i);
            break;
        }
    }
}

void CCombo::AdjustDropWidth()
{
    // A fresh device context holds the system font, so the control's own font is fetched for
    // measuring.
    auto font = reinterpret_cast<HFONT>(SendMessageW(GetHwnd(), WM_GETFONT, 0, 0));
    HDC dc = GetDC(GetHwnd());
    MeasureDropWidth(dc, font);
    ReleaseDC(GetHwnd(), dc);
}

void CCombo::MeasureDropWidth(HDC dc, HFONT font) { SetDropWidthFor(dc, font, 0); }

void CCombo::SetDropWidthFor(HDC dc, HFONT font, int extraPerItem)
{
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    int width = 0;
    for (int i = 0, count = GetCount(); i < count; ++i) {
        std::u16string text;
        GetItemText(i, text);
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        width = std::max(width, static_cast<int>(size.cx) + metrics.tmAveCharWidth + extraPerItem);
    }
    SelectObject(dc, old);
    // Adds the borders and a scroll bar to the widest item. A text of 100 with an average
    // character of 6 gives 106; with edges of 2 and a scroll bar of 17 the list becomes 127 wide.
    // An empty list gets only the borders and scroll bar.
    const int dropWidth = width + 2 * GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXVSCROLL);
    SendMessageW(GetHwnd(), CB_SETDROPPEDWIDTH, static_cast<WPARAM>(dropWidth), 0);
}

} // namespace UIProc
