/*
 * Translates between the two states of a check box and the element ids of a list function.
 * LoadValue turns the current settings into a check mark, and GetElementID turns the mark back
 * into an element, which StoreElement writes through the data manager. The On and Off conditions
 * steer both directions, with elements 1 and 0 standing in for empty lists.
 */
#include "ui/framework/controls/CheckBox.h"

#include "datamgr/MessageConditions.h"
#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "uires/USTControlInfo.h"

namespace UIProc {
namespace {

// The elements a box without conditions stands for.
constexpr DWORD kCheckedWithoutConditions = 1;
constexpr DWORD kClearedWithoutConditions = 0;

// The element a condition list stands for: the first whose element the
// user may choose, else the first; none for an empty list.
bool ElementOfConditions(CUIProcManagerCommon* manager, const UIRes::USTConditionList& conditions, DWORD* eid)
{
    if (conditions.empty())
        return false;
    for (const UIRes::SUSTCondition& condition : conditions) {
        UICore::AccessorList selectable;
        // With conditions for elements 3 and 7 and a function that offers only 7, the result is 7;
        // if it offers neither, or there is no manager, the result is 3.
        if (!manager || !manager->GetFunctionElements(condition.fid, &selectable, 0, 0))
            continue;
        for (const UICore::CNodeDataAccessor& element : selectable) {
            if (element.id2 == condition.eid) {
                *eid = condition.eid;
                return true;
            }
        }
    }
    *eid = conditions.front().eid;
    return true;
}

} // namespace

CCheckBox::CCheckBox(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package)
    : CComCtrl(dialog, node, package), changeBits_(NodeAttribute(UIRes::USTAttr::ChangeFlag))
{
}

// An indeterminate box counts as cleared.
bool CCheckBox::IsChecked() { return SendMessageW(GetHwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void CCheckBox::LoadValue()
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    IUIDataManager* data = GetDataManager();
    bool checked = false;
    if (manager && data && GetNode()) {
        // A box without On conditions stands for element 1 (GetElementID),
        // so it shows that element as checked.
        const UIRes::USTConditionList& on = GetNode()->GetOnList();
        const bool holds = on.empty() ? CurrentValue() == kCheckedWithoutConditions
                                      : DataMgr::EvaluateMessageConditions(data, on) != 0;
        // A flagged node shows as cleared even when its conditions hold. Without a manager, data
        // or node the box is cleared too.
        checked = holds && !manager->IsFlagged800(GetNode());
    }
    // BM_SETCHECK raises no click notification, so a refresh is not taken for a user's change.
    SendMessageW(GetHwnd(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

DWORD CCheckBox::GetElementID()
{
    UIRes::CUSTControlInfo* node = GetNode();
    if (!node)
        return 0;
    const bool checked = IsChecked();
    DWORD eid = 0;
    if (ElementOfConditions(GetUIProcManager(), checked ? node->GetOnList() : node->GetOffList(), &eid))
        return eid;
    return checked ? kCheckedWithoutConditions : kClearedWithoutConditions;
}

// Asks the control for its element through the virtual GetElementID, so each control type supplies
// its own choice. Returns 0 without a data manager or when SetItemValue reports failure.
int CCheckBox::StoreElement(CComCtrl& control, DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB,
                            DWORD extra)
{
    IUIDataManager* data = control.GetDataManager();
    if (!data)
        return 0;
    return data->SetItemValue(control.GetFid(), control.GetElementID(), mode, messages, optionA, optionB, extra) ? 1
                                                                                                                 : 0;
}

int CCheckBox::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra)
{
    return StoreElement(*this, mode, messages, optionA, optionB, extra);
}

// The change bits record that the user touched the box, whichever way.
int CCheckBox::OnClick()
{
    const int result = CommitUserChange(nullptr);
    // The bits are set only after a commit that returned 1, so any other result leaves the flags
    // as they were.
    if (result == 1 && GetUIProcManager())
        GetUIProcManager()->SetChangeFlag(changeBits_, TRUE);
    return result;
}

} // namespace UIProc
