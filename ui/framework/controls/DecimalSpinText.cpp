/*
 * Shows an integer setting as fixed-point text and turns what the user typed back into the
 * integer. LoadValue fills the edit, its length limit and the position; OnDeltaPos and ApplyText
 * parse the edit, bring the number into range, set the position and then commit. Format and
 * ParseEdit share decimals_, so the decimals have to be set before a value is loaded.
 */
#include "ui/framework/controls/DecimalSpinText.h"

#include <algorithm>

#include "platform/ui/CommCtrl.h"
#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

constexpr int kDeltaTextChars = 64;
constexpr int kAppliedTextChars = 256;

} // namespace

CDecimalSpinText::CDecimalSpinText(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, WORD upDownId,
                                   CUIDataPackageCommon* package)
    : CSpinText(dialog, node, upDownId, package)
{
}

std::u16string CDecimalSpinText::Format(LONG value)
{
    std::u16string text;
    // The sign is the opposite of the one in ParseEdit, so that the two undo each other: with one
    // decimal, 125 reads as 12.5 and parses back to 125.
    FormatScaledNumber(value, text, -decimals_);
    return text;
}

LONG CDecimalSpinText::ParseEdit(int capacity)
{
    std::u16string buffer(static_cast<std::size_t>(capacity), u'\0');
    GetText(buffer.data(), capacity);
    // Cuts the buffer at the first NUL, so that the parser gets the text without the unused rest
    // of the capacity.
    buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
    LONG value = 0;
    ParseScaledNumber(buffer, &value, decimals_);
    return value;
}

// The edit shows fixed-point text, which the up-down control must not
// overwrite with its integer position.
int CDecimalSpinText::OnInit()
{
    IUIDataManager* data = GetDataManager();
    if (data) {
        LONG minimum = 0;
        AttachUpDown(false, &minimum);
        // With ES_NUMBER set the edit would refuse the separator as a non-digit.
        SetWindowLongW(GetHwnd(), GWL_STYLE, GetWindowLongW(GetHwnd(), GWL_STYLE) & ~ES_NUMBER);
        std::u16string separator = u".";
        if (IUIResource* resources = data->GetUIResource())
            resources->GetSeparator(separator);
        if (!separator.empty())
            AddAllowedCharRange(separator[0], separator[0]);
    }
    return CText::OnInit();
}

int CDecimalSpinText::OnChange()
{
    int accepted = 0;
    return ReadText(&accepted, 0);
}

void CDecimalSpinText::LoadValue()
{
    LONG value = 0;
    LONG minimum = 0;
    LONG maximum = 0;
    if (!LoadRange(&value, &minimum, &maximum))
        return;
    // Both ends are measured because the minimum can be the longer text: with one decimal, -100
    // gives -10.0 while 90 gives 9.0.
    SetMaximumLength(static_cast<int>(std::max(Format(minimum).size(), Format(maximum).size())));
    SetPos(value);
    SetText(Format(value).c_str());
}

// An arrow click steps from the number the user typed, not from the stored
// value.
int CDecimalSpinText::OnDeltaPos(WORD code, WORD)
{
    UICore::CUICore* engine = GetDataManager() ? GetDataManager()->GetUICore() : nullptr;
    if (!engine)
        return 0;
    if (code == SB_THUMBPOSITION) {
        const LONG typed = ParseEdit(kDeltaTextChars);
        LONG stored = 0;
        LONG minimum = 0;
        LONG maximum = 0;
        engine->GetIntValue(GetFid(), &stored, &minimum, &maximum, 0);
        // The position already contains the arrow's step, so adding typed - stored moves that step
        // onto the typed number: stored 100, typed 120 and position 101 give 121. The inner max
        // keeps clamp's bounds in order even if the maximum is below the minimum.
        const LONG position = std::clamp<LONG>(GetPos() + typed - stored, minimum, std::max(minimum, maximum));
        SetPos(position);
    }
    return CommitUserChange(nullptr);
}

int CDecimalSpinText::ApplyText(DWORD, std::vector<DWORD>*, DWORD, DWORD, DWORD)
{
    const LONG value = ParseEdit(kAppliedTextChars);
    const LONG clamped = std::min<LONG>(std::max<LONG>(value, GetMin()), GetMax());
    // Text that is in range stays as typed; only a clamped number is rewritten, to agree with the
    // position.
    if (clamped != value)
        SetText(Format(clamped).c_str());
    SetPos(clamped);
    CommitUserChange(nullptr);
    return 1;
}

} // namespace UIProc
