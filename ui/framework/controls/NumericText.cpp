/*
 * Limits what can be typed into an edit control, then turns the text into a number inside its
 * range and hands it on. OnInit sets the allowed characters and, in direct-write mode, the range
 * and the text length. Losing the focus or a store request runs ApplyText, which clamps the
 * number, rewrites the edit if needed and takes one of three routes: the linked slider, a direct
 * write to the engine, or an ordinary commit. WriteOwnValue raises changeGuard_ while it writes,
 * and LoadValue does nothing while that guard is up.
 */
#include "ui/framework/controls/NumericText.h"

#include <algorithm>
#include <string>

#include "platform/WideString.h"
#include "platform/ui/CommCtrl.h"
#include "settings/UICore.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/controls/Slider.h"

namespace UIProc {
namespace {

constexpr int kTypedTextChars = 256;

} // namespace

CNumericText::CNumericText(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                           int directWrite)
    : CText(dialog, node, package), directWrite_(directWrite)
{
}

bool CNumericText::IsRightToLeftDialog()
{
    return GetDialog() && (GetWindowLongW(GetDialog()->GetHwnd(), GWL_EXSTYLE) & WS_EX_RTLREADING);
}

bool CNumericText::AllowDigits(LONG* minimum, LONG* maximum)
{
    if (!GetDataManager())
        return false;
    AddAllowedCharRange(u'0', u'9');
    SetRangeMode(RangeMode::Allowed);
    UICore::CUICore* engine = GetDataManager()->GetUICore();
    if (!engine)
        return false;
    LONG value = 0;
    engine->GetIntValue(GetFid(), &value, minimum, maximum, 0);
    const LONG style = GetWindowLongW(GetHwnd(), GWL_STYLE);
    // A function that runs from -50 to 50 needs the minus sign, so ES_NUMBER, which lets only
    // digits through, has to come off.
    if (*minimum < 0) {
        AddAllowedCharRange(u'-', u'-');
        SetWindowLongW(GetHwnd(), GWL_STYLE, style & ~ES_NUMBER);
    } else {
        SetWindowLongW(GetHwnd(), GWL_STYLE, style | ES_NUMBER);
    }
    return true;
}

int CNumericText::OnInit()
{
    LONG minimum = 0;
    LONG maximum = INT_MAX;
    if (AllowDigits(&minimum, &maximum) && directWrite_) {
        SetRange(minimum, maximum);
        // For a range of -50 to 100 the larger magnitude has 3 digits and the sign adds one, so 4
        // characters fit.
        SetMaximumLength(DigitCount(std::max(std::abs(minimum), std::abs(maximum))) + (minimum < 0 ? 1 : 0));
    }
    return CText::OnInit();
}

void CNumericText::WriteOwnValue(LONG value)
{
    // The earlier guard value is put back, not 0, so a call made while the guard is already up
    // does not lower it.
    const int held = changeGuard_;
    changeGuard_ = 1;
    SetDlgItemInt(GetDialog()->GetHwnd(), static_cast<int>(GetCtrlID()), static_cast<UINT>(value), TRUE);
    changeGuard_ = held;
}

void CNumericText::LoadValue()
{
    UICore::CUICore* engine = GetDataManager() ? GetDataManager()->GetUICore() : nullptr;
    if ((!slider_ && !WritesDirectly()) || !engine || changeGuard_ || !GetDialog())
        return;
    LONG value = 0;
    engine->GetIntValue(GetFid(), &value, nullptr, nullptr, 0);
    WriteOwnValue(value);
}

// With nothing to compare against (no manager, function id, engine or dialog) the text counts as
// changed; text that is not a number counts as unchanged.
int CNumericText::IsValueChanged()
{
    UICore::CUICore* engine = GetDataManager() ? GetDataManager()->GetUICore() : nullptr;
    if (!GetUIProcManager() || GetFid() == 0 || !engine || !GetDialog())
        return 1;
    BOOL number = FALSE;
    const auto typed = static_cast<LONG>(
        GetDlgItemInt(GetDialog()->GetHwnd(), static_cast<int>(GetCtrlID()), &number, TRUE));
    if (!number)
        return 0;
    LONG value = 0;
    engine->GetIntValue(GetFid(), &value, nullptr, nullptr, 0);
    return typed != value ? 1 : 0;
}

int CNumericText::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra)
{
    return ApplyText(mode, messages, optionA, optionB, extra);
}

int CNumericText::OnNotify(UINT code) { return code == EN_KILLFOCUS ? ApplyText(0, nullptr, 0, 0, 0) : 0; }

void CNumericText::SetRange(int minimum, int maximum)
{
    minimum_ = minimum;
    maximum_ = maximum;
}

int CNumericText::ApplyText(DWORD, std::vector<DWORD>*, DWORD, DWORD, DWORD)
{
    if (!GetDialog())
        return 0;
    HWND dialog = GetDialog()->GetHwnd();
    const int id = static_cast<int>(GetCtrlID());
    WCHAR text[kTypedTextChars] = {};
    GetText(text, kTypedTextChars);
    BOOL number = FALSE;
    const auto typed = static_cast<LONG>(GetDlgItemInt(dialog, id, &number, TRUE));
    // In a range of 1 to 99, a typed 120 becomes 99 and 0 becomes 1. Text that is not a number
    // reads as 0 and is clamped the same way.
    const LONG value = std::min<LONG>(std::max<LONG>(typed, GetMin()), GetMax());
    const std::u16string canonical = zq::Utf8ToWide(std::to_string(typed));
    // The edit is also rewritten when only the spelling differs: "007" reads as 7, whose plain
    // form is "7".
    if (value != typed || canonical != text)
        WriteOwnValue(value);
    if (slider_) {
        const bool mirrored = IsRightToLeftDialog() && !slider_->IsNoMirror();
        // A mirrored track holds negated values, so 30 is set as -30. The thumb moves before the
        // commit because the slider's StoreValue reads the number from it, and TBM_SETPOS itself
        // raises no scroll notification.
        SendMessageW(slider_->GetHwnd(), TBM_SETPOS, TRUE, static_cast<LPARAM>(mirrored ? -value : value));
        slider_->CommitUserChange(nullptr);
        slider_->Update();
        return 1;
    }
    if (WritesDirectly()) {
        UICore::CUICore* engine = GetDataManager() ? GetDataManager()->GetUICore() : nullptr;
        if (!engine)
            return 0;
        engine->SetIntValue(GetFid(), value, nullptr, 0);
        return 1;
    }
    CommitUserChange(nullptr);
    return 1;
}

} // namespace UIProc
