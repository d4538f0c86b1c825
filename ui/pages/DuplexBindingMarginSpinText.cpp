#include "ui/pages/DuplexBindingMarginSpinText.h"

#include <algorithm>

#include "platform/ui/CommCtrl.h"
#include "settings/UICore.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/pages/LayoutRules.h"

namespace UIProc {
namespace {

constexpr int kInchDecimals = 2;
constexpr int kMmDecimals = 1;
constexpr int kTextChars = 64;

} // namespace

LONG TenthsMmToHundredthsInch(LONG x)
{
    if (x == 0)
        return 0;
    return x > 0 ? (100 * x + 127) / 254 : -((127 - 100 * x) / 254);
}

LONG HundredthsInchToTenthsMm(LONG y)
{
    if (y == 0)
        return 0;
    return y > 0 ? (254 * y + 50) / 100 : -((50 - 254 * y) / 100);
}

CDuplexBindingMarginSpinText::CDuplexBindingMarginSpinText(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                                           WORD upDownId, WORD partnerId, CUIDataPackageCommon* package)
    : CDecimalSpinText(dialog, node, upDownId, package), partnerId_(partnerId)
{
    UICore::CUICore* engine = GetDataManager() ? GetDataManager()->GetUICore() : nullptr;
    if (!engine)
        return;
    engine->GetIntValue(GetFid(), &mm_, &mmMin_, &mmMax_, 0);
    settled_ = mm_;
    inchValue_ = TenthsMmToHundredthsInch(mm_);
    inchMin_ = TenthsMmToHundredthsInch(mmMin_);
    inchMax_ = TenthsMmToHundredthsInch(mmMax_);
}

int CDuplexBindingMarginSpinText::UnitDecimals() const { return inch_ ? kInchDecimals : kMmDecimals; }

std::u16string CDuplexBindingMarginSpinText::Format(LONG value)
{
    std::u16string text;
    FormatScaledNumber(value, text, -UnitDecimals());
    return text;
}

LONG CDuplexBindingMarginSpinText::ParseWindowText()
{
    std::u16string buffer(kTextChars, u'\0');
    GetText(buffer.data(), kTextChars);
    buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
    LONG value = 0;
    ParseScaledNumber(buffer, &value, UnitDecimals());
    return value;
}

// Another control of the sheet bound to the same function (the margin of the
// main page and of the two-sided dialog) may have written a margin at its own
// OK: while no margin was chosen here, the one in the settings is shown.
void CDuplexBindingMarginSpinText::AdoptSettledMargin()
{
    UICore::CUICore* engine = GetDataManager() ? GetDataManager()->GetUICore() : nullptr;
    LONG now = 0;
    if (!engine || mm_ != settled_ || engine->GetIntValue(GetFid(), &now, nullptr, nullptr, 0) != S_OK ||
        now == settled_)
        return;
    settled_ = now;
    mm_ = now;
    inchValue_ = std::clamp<LONG>(TenthsMmToHundredthsInch(now), inchMin_, std::max(inchMin_, inchMax_));
}

void CDuplexBindingMarginSpinText::LoadValue()
{
    AdoptSettledMargin();
    inch_ = ItemValue(GetDataManager(), LayoutFid::MarginUnit) == 1 ? 1 : 0;
    SetRange(Minimum(), Maximum());
    SetDecimals(UnitDecimals());
    SetMaximumLength(static_cast<int>(std::max(Format(Minimum()).size(), Format(Maximum()).size())));
    SetPos(Kept());
    SetText(Format(Kept()).c_str());
}

// An arrow click steps from the number the user typed, not from the kept
// margin.
int CDuplexBindingMarginSpinText::OnDeltaPos(WORD code, WORD)
{
    if (code == SB_THUMBPOSITION) {
        const LONG typed = ParseWindowText();
        SetPos(std::clamp<LONG>(GetPos() + typed - Kept(), Minimum(), std::max(Minimum(), Maximum())));
    }
    return CommitUserChange(nullptr);
}

int CDuplexBindingMarginSpinText::IsValueChanged()
{
    std::u16string text(kTextChars, u'\0');
    GetText(text.data(), kTextChars);
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return GetPos() == Kept() && text == Format(Kept()) ? 0 : 1;
}

int CDuplexBindingMarginSpinText::StoreValue(DWORD, std::vector<DWORD>*, DWORD, DWORD, DWORD)
{
    const LONG position = GetPos();
    SetMargin(position);
    if (ItemValue(GetDataManager(), LayoutFid::BindingSwitch) == 1 && GetDialog()) {
        if (auto* partner = dynamic_cast<CDuplexBindingMarginSpinText*>(GetDialog()->FindControl(partnerId_)))
            partner->SetMargin(position);
    }
    return 1;
}

// Writes the margin chosen here; a margin nobody changed here leaves the
// settings alone, so that it does not undo the margin another control of the
// sheet wrote at its OK. A number typed and not yet taken (the focus never
// left the field: the sheet's OK does not take it) is taken first.
int CDuplexBindingMarginSpinText::OnOK()
{
    UICore::CUICore* engine = GetDataManager() ? GetDataManager()->GetUICore() : nullptr;
    if (!engine)
        return 0;
    if (GetHwnd() && IsValueChanged())
        ApplyText(0, nullptr, 0, 0, 0);
    if (mm_ == settled_)
        return 1;
    if (engine->SetIntValue(GetFid(), mm_, nullptr, 0) < 0)
        return 0;
    settled_ = mm_;
    return 1;
}

int CDuplexBindingMarginSpinText::SetMargin(LONG value)
{
    if (inch_) {
        inchValue_ = value;
        mm_ = std::clamp<LONG>(HundredthsInchToTenthsMm(value), mmMin_, std::max(mmMin_, mmMax_));
    } else {
        mm_ = value;
        inchValue_ = std::clamp<LONG>(TenthsMmToHundredthsInch(value), inchMin_, std::max(inchMin_, inchMax_));
    }
    return 1;
}

} // namespace UIProc
