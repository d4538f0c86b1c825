/*
 * Pairs an edit with an up-down control of the same dialog and treats the up-down's position as
 * the number. OnInit makes the edit its buddy, LoadValue brings range and value from the engine,
 * and StoreValue and IsValueChanged read the position back. The up-down is looked up by id on each
 * use, so when it is missing the setters do nothing and the getters return 0. Show and Enable keep
 * both windows in the same state.
 */
#include "ui/framework/controls/SpinText.h"

#include "platform/ui/CommCtrl.h"
#include "settings/UICore.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"

namespace UIProc {

CSpinText::CSpinText(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, WORD upDownId, CUIDataPackageCommon* package)
    : CNumericText(dialog, node, package, 0), upDownId_(upDownId)
{
}

HWND CSpinText::GetUpDown()
{
    return GetDialog() && GetDialog()->GetHwnd() ? GetDlgItem(GetDialog()->GetHwnd(), upDownId_) : nullptr;
}

int CSpinText::GetPos()
{
    HWND upDown = GetUpDown();
    // With UDS_SETBUDDYINT set, the up-down takes its position from the edit's text when asked, so
    // a typed number counts as well as one reached with the arrows.
    return upDown ? static_cast<int>(SendMessageW(upDown, UDM_GETPOS32, 0, 0)) : 0;
}

void CSpinText::SetPos(int value)
{
    if (HWND upDown = GetUpDown())
        SendMessageW(upDown, UDM_SETPOS32, 0, value);
}

int CSpinText::GetRange(int which)
{
    HWND upDown = GetUpDown();
    if (!upDown)
        return 0;
    int low = 0;
    int high = 0;
    SendMessageW(upDown, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    // 0 asks for the lower bound, any other number for the upper one.
    return which == 0 ? low : high;
}

void CSpinText::SetRange(int minimum, int maximum)
{
    if (HWND upDown = GetUpDown())
        SendMessageW(upDown, UDM_SETRANGE32, static_cast<WPARAM>(minimum), maximum);
}

void CSpinText::AttachUpDown(bool buddyInt, LONG* minimum)
{
    HWND upDown = GetUpDown();
    if (upDown) {
        SendMessageW(upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetHwnd()), 0);
        const LONG style = GetWindowLongW(upDown, GWL_STYLE);
        // With UDS_SETBUDDYINT the up-down writes its position into the edit by itself; a caller
        // that passes false has to fill in the text.
        SetWindowLongW(upDown, GWL_STYLE, buddyInt ? style | UDS_SETBUDDYINT : style & ~UDS_SETBUDDYINT);
    }
    LONG maximum = 0;
    AllowDigits(minimum, &maximum);
}

int CSpinText::OnInit()
{
    LONG minimum = 0;
    if (GetDataManager())
        AttachUpDown(true, &minimum);
    return CText::OnInit();
}

// minimum and maximum are dereferenced after the read, so they must not be null. False means that
// there is no engine and the up-down's range is unchanged.
bool CSpinText::LoadRange(LONG* value, LONG* minimum, LONG* maximum)
{
    UICore::CUICore* engine = GetDataManager() ? GetDataManager()->GetUICore() : nullptr;
    if (!engine)
        return false;
    engine->GetIntValue(GetFid(), value, minimum, maximum, 0);
    SetRange(*minimum, *maximum);
    return true;
}

void CSpinText::LoadValue()
{
    LONG value = 0;
    LONG minimum = 0;
    LONG maximum = 0;
    if (!LoadRange(&value, &minimum, &maximum))
        return;
    // A range of 0 to 99 allows 2 characters, and -5 to 120 allows 4: three digits and the sign.
    SetMaximumLength((maximum < 10 ? 1 : DigitCount(maximum)) + (minimum < 0 ? 1 : 0));
    // Comes after LoadRange because the up-down limits a position to the range it has at that
    // time; against the old range a valid value could be cut.
    SetPos(value);
}

int CSpinText::StoreValue(DWORD, std::vector<DWORD>* messages, DWORD, DWORD, DWORD)
{
    UICore::CUICore* engine = GetDataManager() ? GetDataManager()->GetUICore() : nullptr;
    if (!engine)
        return 0;
    // Any success code counts as stored, not only S_OK.
    return engine->SetIntValue(GetFid(), GetPos(), messages, 0) >= 0 ? 1 : 0;
}

int CSpinText::IsValueChanged()
{
    UICore::CUICore* engine = GetDataManager() ? GetDataManager()->GetUICore() : nullptr;
    // Without a manager, function id or engine there is no value to compare with, and the text
    // reports a change.
    if (!GetUIProcManager() || GetFid() == 0 || !engine)
        return 1;
    LONG value = 0;
    engine->GetIntValue(GetFid(), &value, nullptr, nullptr, 0);
    return GetPos() != value ? 1 : 0;
}

int CSpinText::OnDeltaPos(WORD, WORD) { return CommitUserChange(nullptr); }

// The edit is shown or hidden even when the up-down is missing; the 0 returned then tells only
// that the pair is incomplete. Enable follows the same pattern.
int CSpinText::Show(int command)
{
    HWND upDown = GetUpDown();
    const int edit = CComCtrl::Show(command);
    if (!upDown)
        return 0;
    ShowWindow(upDown, command);
    return edit;
}

int CSpinText::Enable(BOOL enable)
{
    HWND upDown = GetUpDown();
    const int edit = CComCtrl::Enable(enable);
    if (!upDown)
        return 0;
    EnableWindow(upDown, enable);
    return edit;
}

} // namespace UIProc
