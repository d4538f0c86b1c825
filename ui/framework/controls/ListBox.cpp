/*
 * Fills a list box with the elements of a function and keeps each element's id as the entry's item
 * data. LoadValue rebuilds the entries and selects the current value; after that GetElementID
 * reads the selected entry's id, which IsValueChanged compares with the stored value. A user's
 * choice is committed through OnSelChange.
 */
#include "ui/framework/controls/ListBox.h"

#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/framework/controls/CheckBox.h"
#include "uires/UIResource.h"

namespace UIProc {

int CListBox::GetCount() { return static_cast<int>(Send(LB_GETCOUNT, 0, 0)); }
DWORD CListBox::GetItemData(int index)
{
    return static_cast<DWORD>(Send(LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}
int CListBox::GetSel(int index) { return static_cast<int>(Send(LB_GETSEL, static_cast<WPARAM>(index), 0)); }
int CListBox::SetCurSel(int index) { return static_cast<int>(Send(LB_SETCURSEL, static_cast<WPARAM>(index), 0)); }

int CListBox::SetItemData(int index, DWORD data)
{
    return static_cast<int>(Send(LB_SETITEMDATA, static_cast<WPARAM>(index), data));
}

int CListBox::SetSel(int index, BOOL select)
{
    // LB_SETSEL takes the state first and the index second, the reverse of the other item messages
    // here.
    return static_cast<int>(Send(LB_SETSEL, static_cast<WPARAM>(select), index));
}

void CListBox::GetItemText(int index, std::u16string& text)
{
    const auto length = static_cast<int>(Send(LB_GETTEXTLEN, static_cast<WPARAM>(index), 0));
    // For an empty entry or an invalid index the caller's text is left unchanged.
    if (length < 1)
        return;
    // One more than the length, because LB_GETTEXT also writes the closing NUL.
    std::u16string buffer(static_cast<std::size_t>(length) + 1, u'\0');
    Send(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    text.assign(buffer.c_str());
}

void CListBox::LoadValue()
{
    IUIDataManager* data = GetDataManager();
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    CUIProcManagerCommon* manager = GetUIProcManager();
    // Checked before the reset, so that missing resources leave the present entries alone.
    if (!resources)
        return;
    Send(LB_RESETCONTENT, 0, 0);
    const DWORD fid = GetFid();
    UICore::AccessorList elements;
    if (manager)
        manager->GetFunctionElements(fid, &elements, 0, 0);
    for (const UICore::CNodeDataAccessor& element : elements) {
        // The manager needs no check here: without one the element list is empty and the loop does
        // not run.
        if (!manager->IsElementShown(fid, element.id2))
            continue;
        std::u16string name;
        resources->GetElementName(fid, element.id2, name);
        // The returned index is used because a sorted list box may insert the name anywhere, not
        // just at the end.
        const auto index = static_cast<int>(Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str())));
        SetItemData(index, element.id2);
    }
    const DWORD current = CurrentValue();
    // Searches by id, since an entry's position need not match the element order. If no entry has
    // the current value, nothing is selected.
    for (int i = 0, count = GetCount(); i < count; ++i) {
        if (GetItemData(i) == current) {
            SetCurSel(i);
            break;
        }
    }
}

// Without a selection both messages fail with -1, so the result is 0xFFFFFFFF and not 0.
DWORD CListBox::GetElementID() { return GetItemData(static_cast<int>(Send(LB_GETCURSEL, 0, 0))); }

int CListBox::IsValueChanged()
{
    // Without a manager or a function there is nothing to compare, and the value counts as
    // changed.
    if (!GetUIProcManager() || GetFid() == 0)
        return 1;
    return CurrentValue() != GetElementID() ? 1 : 0;
}

int CListBox::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra)
{
    return CCheckBox::StoreElement(*this, mode, messages, optionA, optionB, extra);
}

int CListBox::ResetToDefault()
{
    if (!GetDataManager() || !GetDataManager()->GetUICore())
        return 0;
    return CComCtrl::ResetToDefault();
}

// The list box keeps its entries, selection and scroll position.
int CListBox::OnSelChange()
{
    // Leaving this control out of the refresh keeps LoadValue from emptying and refilling the list
    // under the user.
    const ControlIdSet skip{GetCtrlID()};
    return CommitUserChange(&skip);
}

} // namespace UIProc
