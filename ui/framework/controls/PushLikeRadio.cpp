/*
 * Shows a button as pressed while the function's value equals its element id, by one of two
 * routes. On Windows version 5 the button is subclassed, LoadValue only invalidates it, and
 * OnDrawItem paints the face and the focus frame from the current value. Otherwise the system
 * button receives the icon once in OnInit and its check state on each load. A click on the button
 * that is already current commits nothing.
 */
#include "ui/framework/controls/PushLikeRadio.h"

#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/controls/CheckBox.h"
#include "uires/UIResource.h"

namespace UIProc {

CPushLikeRadio::CPushLikeRadio(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package)
    : CButton(dialog, node, package)
{
    if (IsWindowsVersion5())
        SavePreviousProc();
}

CPushLikeRadio::~CPushLikeRadio()
{
    // BM_SETIMAGE does not take over the icon, so the handle loaded in OnInit is released here.
    if (icon_)
        DestroyIcon(icon_);
}

int CPushLikeRadio::OnInit()
{
    IUIResource* resources = GetDataManager() ? GetDataManager()->GetUIResource() : nullptr;
    // A repeated OnInit keeps the handle it already has; loading another would leak the first.
    if (!icon_ && resources)
        icon_ = static_cast<HICON>(resources->GetImage(GetImageID(), IMAGE_ICON, 0, 0, 0));
    if (icon_ && IsWindowsVersion5()) {
        if (GetUIProcManager())
            SubclassForDrawing();
    } else if (icon_) {
        SendMessageW(GetHwnd(), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon_));
    }
    CButton::OnInit();
    return 1;
}

// A self-drawn radio shows the state when it paints.
void CPushLikeRadio::LoadValue()
{
    if (IsWindowsVersion5()) {
        InvalidateRect(GetHwnd(), nullptr, TRUE);
        return;
    }
    if (CDialogCommon* dialog = GetDialog())
        CheckDlgButton(dialog->GetHwnd(), static_cast<int>(GetCtrlID()), IsCurrent() ? BST_CHECKED : BST_UNCHECKED);
}

int CPushLikeRadio::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra)
{
    return CCheckBox::StoreElement(*this, mode, messages, optionA, optionB, extra);
}

int CPushLikeRadio::OnClick() { return IsCurrent() ? 0 : CommitUserChange(nullptr); }

int CPushLikeRadio::OnDrawItem(DRAWITEMSTRUCT* item)
{
    if (!item || item->CtlType != ODT_BUTTON)
        return 0;
    DrawPushLikeFace(item, icon_, IsCurrent());
    DrawFocusFrame(item);
    return 1;
}

} // namespace UIProc
