/*
 * Collects the controls of one group with their screen rectangles and decides whether the group
 * stays. The rectangles are taken when a control is added, so all controls must be added before
 * the layout moves any window.
 */
#include "ui/framework/ResizeDlgGroupInfo.h"

#include "ui/framework/ComCtrl.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/ResizeDlgInfo.h"
#include "uires/USTControlInfo.h"

namespace UIProc {
namespace {

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

} // namespace

CResizeDlgGroupInfo::CResizeDlgGroupInfo(CDialogCommon* dialog, DWORD groupId) : dialog_(dialog), groupId_(groupId)
{
    HWND item = dialog ? GetDlgItem(dialog->GetHwnd(), static_cast<int>(groupId)) : nullptr;
    // Without such an item the rectangle stays all zero, which AddControl takes as not yet known
    // and fills from the group box.
    if (item)
        GetWindowRect(item, &rect_);
}

int CResizeDlgGroupInfo::AddControl(CComCtrl* control)
{
    Entry entry{control, RECT{}};
    GetWindowRect(control->GetHwnd(), &entry.rect);
    if (IsEmpty(rect_) && control->GetCtrlID() == groupId_)
        rect_ = entry.rect;
    controls_.push_back(entry);
    return 1;
}

CComCtrl* CResizeDlgGroupInfo::GroupControl() const { return dialog_ ? dialog_->FindControl(groupId_) : nullptr; }

int CResizeDlgGroupInfo::IsShown()
{
    CComCtrl* box = GroupControl();
    if (!box)
        return 1;
    if (!box->IsFunctionAvailable())
        return 0;
    DWORD resizeFlag = 0;
    if (box->GetNode())
        box->GetNode()->GetAttribute(UIRes::USTAttr::ResizeFlag, &resizeFlag);
    // With flag 0x1 a hidden box gives 0; with flag 0x2 alone the same hidden box still gives 1.
    return (resizeFlag & ResizeFlag::HiddenBoxRemovesGroup) && box->IsHidden() ? 0 : 1;
}

} // namespace UIProc
