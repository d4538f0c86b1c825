#include "ui/pages/ScaleEdit.h"

#include "ui/framework/DialogCommon.h"
#include "ui/pages/JobControlIds.h"
#include "ui/pages/LayoutRules.h"

namespace UIProc {
namespace {

constexpr DWORD kScaleByPercent = 2;
constexpr DWORD kScaleOutOfRangeMessage = 7;
constexpr char16_t kFullScale[] = u"100";

} // namespace

int CScaleEdit::OnNotify(UINT code)
{
    if (code != EN_KILLFOCUS || !GetDialog())
        return 0;
    BOOL number = FALSE;
    const auto typed = static_cast<LONG>(
        GetDlgItemInt(GetDialog()->GetHwnd(), static_cast<int>(GetCtrlID()), &number, TRUE));
    const LONG value = number ? typed : 0;
    if (value == 0)
        SetText(kFullScale);
    const int result = CSpinText::OnNotify(code);
    if (ItemValue(GetDataManager(), JobFid::ZoomMode) == kScaleByPercent && (value < GetMin() || value > GetMax()))
        ShowFunctionMessage(kScaleOutOfRangeMessage, {});
    return result;
}

void CScaleEdit::LoadValue()
{
    // The range and the position always follow the scale, also while the
    // field stands empty: the emptied text is no number the user typed, so
    // the commit its change notice starts finds the scale unchanged instead
    // of storing the up-down's stale position over it.
    CSpinText::LoadValue();
    if (ItemValue(GetDataManager(), JobFid::ZoomMode) == 0)
        SetText(u"");
}

} // namespace UIProc
